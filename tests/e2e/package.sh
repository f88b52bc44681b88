#!/usr/bin/env bash
# cpack -G DEB from the build: the package is named arborvance_VERSION_ARCH.deb;
# its Depends, found by dpkg-shlibdeps, name the libraries the programs link
# (libGL among them, which libepoxy would only open at run time), ffmpeg is
# recommended and jackd2 suggested; it holds the programs, the data, the
# desktop entry, the icons, the manual pages, the licence, the changelog and
# the user units under /usr, and its program, unpacked anywhere, is the
# version the package says. Lintian, where installed, finds no error and no
# warning in it; systemd-analyze, where installed, accepts its units. Where
# dpkg-shlibdeps cannot be found, cpack says so in one line and fails before
# it builds or installs anything.
#   package.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
[ $# -eq 1 ] || { e2e_log "usage: $0 BUILD_DIR"; exit 2; }
build=$(realpath -- "$1")
work=$E2E_WORK

# A PATH without dpkg-shlibdeps, as on a machine where only ./play ran.
mkdir -p "$work/no-dpkg-dev"
for program in cpack file; do ln -s "$(command -v "$program")" "$work/no-dpkg-dev/$program"; done
(cd "$work" && PATH="$work/no-dpkg-dev" cpack -G DEB -B "$work/none" --config "$build/CPackConfig.cmake") \
  >"$work/none.log" 2>&1
status=$?
[ "$status" -ne 0 ] || e2e_fail "without dpkg-shlibdeps cpack ended with status 0"
grep -qxF "   arborvance: the package's dependencies cannot be found without dpkg-shlibdeps: apt-get install dpkg-dev file" \
  "$work/none.log" || e2e_fail "without dpkg-shlibdeps: not the line expected: $(cat "$work/none.log")"
[ "$(grep -c 'arborvance:' "$work/none.log")" -eq 1 ] && ! grep -q 'Install project' "$work/none.log" &&
  [ -z "$(find "$work/none" -name '*.deb' 2>/dev/null)" ] ||
  e2e_fail "without dpkg-shlibdeps cpack went on: $(cat "$work/none.log")"
e2e_log "without dpkg-shlibdeps: status $status, $(grep 'arborvance:' "$work/none.log" | sed 's/^ *//')"

(cd "$work" && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; e2e_fail "cpack failed"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || e2e_fail "not one package: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "arborvance_${version}_$arch.deb" ] || e2e_fail "the package is named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = arborvance ] && [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
  e2e_fail "not the package arborvance for $arch"

depends=$(dpkg-deb -f "$deb" Depends)
e2e_log "Depends: $depends"
for library in libc6 libstdc++6 libstk- librtaudio librtmidi libglut libglu1 libepoxy0 libgl1 libx11-6 \
  libxss1 libxext6 libdbus-1-3; do
  tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//' | grep -q "^$library" || e2e_fail "Depends names no $library"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = ffmpeg ] || e2e_fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
[ "$(dpkg-deb -f "$deb" Suggests)" = jackd2 ] || e2e_fail "Suggests: $(dpkg-deb -f "$deb" Suggests)"

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/files"
for f in /usr/bin/arborvance /usr/bin/arborvance-demo /usr/share/arborvance/fill.wav \
  /usr/share/arborvance/clockwork.wav /usr/share/arborvance/whine.wav /usr/share/arborvance/grassblades.tga \
  /usr/share/applications/arborvance.desktop /usr/share/icons/hicolor/48x48/apps/arborvance.png \
  /usr/share/icons/hicolor/128x128/apps/arborvance.png /usr/share/icons/hicolor/256x256/apps/arborvance.png \
  /usr/share/man/man1/arborvance.1.gz /usr/share/man/man1/arborvance-demo.1.gz \
  /usr/share/doc/arborvance/copyright /usr/share/doc/arborvance/changelog.gz \
  /usr/lib/systemd/user/arborvance.service /usr/lib/systemd/user/arborvance-demo.service; do
  grep -qxF "$f" "$work/files" || e2e_fail "the package holds no $f"
done
grep -v '/$' "$work/files" | grep -v '^/usr/' && e2e_fail "files outside /usr"

dpkg-deb -x "$deb" "$work/unpacked"
[ "$("$work/unpacked/usr/bin/arborvance" --version)" = "arborvance $version" ] ||
  e2e_fail "the packed program is not version $version"

# The changelog as Debian's tools read it, at the package's version.
[ "$(zcat "$work/unpacked/usr/share/doc/arborvance/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] ||
  e2e_fail "the changelog's newest entry is not version $version"

if command -v lintian >/dev/null 2>&1; then
  lintian "$deb" >"$work/lintian.txt" 2>&1
  e2e_log "lintian: $(grep -c '^E:' "$work/lintian.txt") error(s), $(grep -c '^W:' "$work/lintian.txt") warning(s)"
  grep -E '^[EW]:' "$work/lintian.txt" >&2 && e2e_fail "lintian finds errors or warnings in the package"
else
  e2e_log "lintian is not installed: the package is not checked by it"
fi

# systemd finds the programs the units name in its own search path: the
# unpacked ones are put at /usr/local, in this script's own mount namespace.
units=("$work/unpacked/usr/lib/systemd/user/arborvance.service" "$work/unpacked/usr/lib/systemd/user/arborvance-demo.service")
if ! command -v systemd-analyze >/dev/null 2>&1; then
  e2e_log "systemd-analyze is not installed: the units are not verified"
elif [ -z "$E2E_PRIVATE_SHM" ] || ! mount --bind "$work/unpacked/usr/bin" /usr/local/bin 2>/dev/null ||
  ! mount --bind "$work/unpacked/usr/share/man" /usr/local/share/man 2>/dev/null; then
  e2e_log "no mount namespace of its own here: the units are not verified"
else
  mkdir -m 700 "$work/runtime"
  XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user verify "${units[@]}" >"$work/verify.txt" 2>&1 ||
    e2e_fail "systemd-analyze refuses the units: $(cat "$work/verify.txt")"
  [ ! -s "$work/verify.txt" ] || e2e_fail "systemd-analyze finds fault with the units: $(cat "$work/verify.txt")"
  e2e_log "systemd-analyze --user verify accepts arborvance.service and arborvance-demo.service"
fi
grep -qx 'ExecStart=arborvance --fullscreen --wait-for-midi --replant 60' "${units[0]}" &&
  grep -qx 'Restart=on-abnormal' "${units[0]}" && grep -qx 'WantedBy=graphical-session.target' "${units[0]}" ||
  e2e_fail "arborvance.service does not start the piece full screen, waiting, replanting, with the session"

e2e_log "pass: $(basename "$deb"), $(grep -vc '/$' "$work/files") files"
