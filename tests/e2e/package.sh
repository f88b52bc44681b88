#!/usr/bin/env bash
# cpack -G DEB from the build: the package is named arborvance_VERSION_ARCH.deb;
# its Depends, found by dpkg-shlibdeps, name the libraries the programs link
# (libGL among them, which libepoxy would only open at run time), ffmpeg is
# recommended and jackd2 suggested; it holds the programs, the data, the
# desktop entry, the icons and the manual pages under /usr, and its program,
# unpacked anywhere, is the version the package says. Lintian's findings are
# shown where lintian is installed; they are not judged here.
#   package.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
[ $# -eq 1 ] || { e2e_log "usage: $0 BUILD_DIR"; exit 2; }
build=$(realpath -- "$1")
work=$E2E_WORK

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
for library in libc6 libstdc++6 libstk- librtaudio librtmidi libglut libglu1 libepoxy0 libgl1 libx11-6; do
  tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//' | grep -q "^$library" || e2e_fail "Depends names no $library"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = ffmpeg ] || e2e_fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
[ "$(dpkg-deb -f "$deb" Suggests)" = jackd2 ] || e2e_fail "Suggests: $(dpkg-deb -f "$deb" Suggests)"

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/files"
for f in /usr/bin/arborvance /usr/bin/arborvance-demo /usr/share/arborvance/fill.wav \
  /usr/share/arborvance/clockwork.wav /usr/share/arborvance/whine.wav /usr/share/arborvance/grassblades.tga \
  /usr/share/applications/arborvance.desktop /usr/share/icons/hicolor/48x48/apps/arborvance.png \
  /usr/share/icons/hicolor/128x128/apps/arborvance.png /usr/share/icons/hicolor/256x256/apps/arborvance.png \
  /usr/share/man/man1/arborvance.1.gz /usr/share/man/man1/arborvance-demo.1.gz; do
  grep -qxF "$f" "$work/files" || e2e_fail "the package holds no $f"
done
grep -v '/$' "$work/files" | grep -v '^/usr/' && e2e_fail "files outside /usr"

dpkg-deb -x "$deb" "$work/unpacked"
[ "$("$work/unpacked/usr/bin/arborvance" --version)" = "arborvance $version" ] ||
  e2e_fail "the packed program is not version $version"

if command -v lintian >/dev/null 2>&1; then
  lintian "$deb" >"$work/lintian.txt" 2>&1
  e2e_log "lintian: $(grep -c '^E:' "$work/lintian.txt") error(s), $(grep -c '^W:' "$work/lintian.txt") warning(s)"
  grep -E '^[EW]:' "$work/lintian.txt" | sed 's/^/  /' >&2
fi
e2e_log "pass: $(basename "$deb"), $(grep -vc '/$' "$work/files") files"
