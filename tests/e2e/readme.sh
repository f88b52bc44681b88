#!/usr/bin/env bash
# The README's commands as a newcomer types them, read from the README
# itself, so it cannot drift from the program: its two set-up commands are
# the scripts there are (the headless one is run by e2e_headless, from the
# README too), its package command makes the package, its render command
# renders a film.
#   readme.sh REPO_ROOT BUILD_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
root=$(realpath -- "$1") build=$(realpath -- "$2")
work=$E2E_WORK
readme=$root/README.md

# The README's command lines: its indented lines, the indent taken off.
commands() { sed -n 's/^    \([^ ].*\)$/\1/p' "$readme"; }
# The first command line that starts with $1.
command_starting() { commands | grep -m1 -F -- "$1" || e2e_fail "the README has no command starting '$1'"; }

setup=$(sed -n '/^## Set-up on a fresh Debian machine/,/^## /p' "$readme" | sed -n 's/^    \([^ ].*\)$/\1/p')
[ "$(grep -vc -- '--headless' <<<"$setup")" -eq 2 ] ||
  e2e_fail "Set-up holds other than two commands (and the headless form): $setup"
grep -qx './play' <<<"$setup" && grep -qx './test' <<<"$setup" || e2e_fail "Set-up's commands are not ./play and ./test: $setup"
grep -qx './test' "$root/.ci/run" || e2e_fail ".ci/run does not call ./test"
[ -x "$root/play" ] && [ -x "$root/test" ] || e2e_fail "./play or ./test is not there to run"
e2e_log "pass: Set-up shows ./play, its headless form and ./test"

# The package, made from a folder that holds the build as build/.
package=$(command_starting '(cd build && cpack')
mkdir -p "$work/clone"
ln -s "$build" "$work/clone/build"
# A package made before is left where it was; the one made here goes.
shopt -s nullglob
before=("$build"/arborvance_*.deb)
touch "$work/started"
(cd "$work/clone" && eval "$package") >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; e2e_fail "'$package' failed"; }
made=$(find "$build" -maxdepth 1 -name 'arborvance_*.deb' -newer "$work/started")
[ -n "$made" ] || e2e_fail "'$package' made no package"
if [ ${#before[@]} -eq 0 ]; then rm -f "$build"/arborvance_*.deb; fi
e2e_log "pass: $package"

# The render, in a folder that holds the song, with the piece on the PATH
# and its files where ARBORVANCE_DATA says, as an installed piece has them.
render=$(command_starting 'arborvance --render song')
mkdir -p "$work/song" "$work/data"
cp "$build"/stage/sounds/*.wav "$build"/stage/grassblades.tga "$work/data/"
midi_file 0 480 "$work/song/song.mid" "$(midi_track 0 '90 3c 5a' 0 '40 5a' 0 '43 5a' 960 '80 3c 00' 0 '40 00' 0 '43 00' \
  0 'ff 2f 00')"
(cd "$work/song" && export PATH=$build:$PATH ARBORVANCE_DATA=$work/data && eval "$render") \
  >"$work/render.log" 2>&1 || { cat "$work/render.log" >&2; e2e_fail "'$render' failed"; }
film=$(sed -n 's/^arborvance --render \([^ ]*\) .*/\1/p' <<<"$render")
[ -s "$work/song/$film" ] && ffprobe -v error "$work/song/$film" || e2e_fail "'$render' made no film"
e2e_log "pass: $render"
