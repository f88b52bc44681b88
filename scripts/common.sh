# Shared by ./play and ./test: install what is missing, then build.
# Sourced, not run.

ARBOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ARBOR_BUILD="${ARBOR_BUILD:-$ARBOR_ROOT/build}"

ARBOR_BUILD_PACKAGES=(cmake g++ make pkg-config libstk-dev librtaudio-dev librtmidi-dev
  libjack-jackd2-dev freeglut3-dev libglu1-mesa-dev libgtest-dev libcli11-dev libepoxy-dev libegl-dev libx11-dev
  libsamplerate0-dev help2man libxss-dev libxext-dev libdbus-1-dev)
# What the Debian package is made with (cpack -G DEB): dpkg-shlibdeps finds
# its Depends, and cpack tells the programs among its files with file.
ARBOR_PACKAGE_PACKAGES=(dpkg-dev file)

say() { printf 'arborvance: %s\n' "$*" >&2; }

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    say "installing packages needs root, and sudo is not installed: run as root once"
    exit 1
  fi
}

# Installs the given Debian packages that are not installed yet.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# Configures and builds everything into $ARBOR_BUILD (extra arguments go to cmake).
build_project() {
  cmake -S "$ARBOR_ROOT" -B "$ARBOR_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
    cmake --build "$ARBOR_BUILD" -j"$(nproc)"
}

# Runs a build step with its progress kept in $ARBOR_BUILD/build.log, shown
# only when it fails (or always with ARBOR_VERBOSE set), so the piece's own
# answer is the first thing a player reads.
quiet_build() {
  if [ -n "${ARBOR_VERBOSE:-}" ]; then
    "$@"
    return
  fi
  mkdir -p "$ARBOR_BUILD"
  local log=$ARBOR_BUILD/build.log
  "$@" >"$log" 2>&1 && return 0
  tail -n 60 "$log" >&2
  say "the build failed (the whole of it is in $log; ./play -v shows it as it runs)"
  return 1
}

# Configures and builds only what playing needs: what the package holds
# (arbor_packaged: the piece and its files, the demo performer, the icons,
# the manual pages and the changelog, so that the build installs) and the
# probe that tells whether a source and a device are there. The tests are
# built by ./test.
build_to_play() {
  cmake -S "$ARBOR_ROOT" -B "$ARBOR_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$ARBOR_BUILD" -j"$(nproc)" --target arbor_packaged arborvance-probe
}
