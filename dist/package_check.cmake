# Read by cpack before it builds or installs anything. Without dpkg-shlibdeps
# (dpkg-dev) or file, CPack's Debian generator warns in passing and makes a
# package with no Depends at all: refuse instead. Only PATH is looked in, as
# the programs run from there.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(arbor_missing)
  foreach(program dpkg-shlibdeps file)
    find_program(arbor_found_${program} ${program} NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
    if(NOT arbor_found_${program})
      list(APPEND arbor_missing ${program})
    endif()
  endforeach()
  if(arbor_missing)
    list(JOIN arbor_missing " and " arbor_missing)
    # The leading space keeps CMake from folding the line.
    message(FATAL_ERROR " arborvance: the package's dependencies cannot be found without ${arbor_missing}: "
                        "apt-get install dpkg-dev file")
  endif()
endif()
