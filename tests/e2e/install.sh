#!/usr/bin/env bash
# The piece installed (cmake --install into a scratch DESTDIR), then started
# from an empty folder with a MIDI file and --record, as a gallery's start-up
# script would: it finds its files in the installed folder and says so, the
# recording lands where it was asked from that folder and holds the file's
# notes at their times. The same from the prefix moved to another folder;
# then the installed program alone, with its files nowhere: one line naming
# every place looked, status 1; and ARBORVANCE_DATA naming the moved files.
#   install.sh BUILD_DIR PROBE
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
[ $# -eq 2 ] || { e2e_log "usage: $0 BUILD_DIR PROBE"; exit 2; }
build=$(realpath -- "$1")
E2E_PROBE=$(realpath -- "$2")
work=$E2E_WORK
prefix=/opt/arborvance-test

DESTDIR="$work/dest" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; e2e_fail "cmake --install failed"; }
installed=$work/dest$prefix
for f in bin/arborvance bin/arborvance-demo share/arborvance/fill.wav share/arborvance/clockwork.wav \
  share/arborvance/whine.wav share/arborvance/grassblades.tga share/applications/arborvance.desktop \
  share/icons/hicolor/256x256/apps/arborvance.png share/man/man1/arborvance.1.gz \
  share/doc/arborvance/copyright share/doc/arborvance/changelog.gz lib/systemd/user/arborvance.service \
  lib/systemd/user/arborvance-demo.service; do
  [ -s "$installed/$f" ] || e2e_fail "not installed: $f"
done
grep -qx 'Exec=arborvance --wait-for-midi --hold-screen' "$installed/share/applications/arborvance.desktop" ||
  e2e_fail "the desktop entry does not start the piece waiting for a keyboard, the screen held on"
zcat "$installed/share/man/man1/arborvance.1.gz" | grep -q -- 'replant' ||
  e2e_fail "the manual page does not tell the options"

# Note 69 (440 Hz) at 1 s and note 76 (659.26 Hz) at 2.5 s, a second each.
notes=$(midi_track 960 '90 45 64' 960 '80 45 00' 480 '90 4c 64' 960 '80 4c 00' 960 'ff 2f 00')
midi_file 0 480 "$work/song.mid" "$notes"

e2e_start_jack
e2e_start_x

# play_installed NAME PROGRAM: runs PROGRAM from an empty folder of its own
# with the file and a recording named from there; checks both.
play_installed() {
  local name=$1 program=$2 here="$work/$1-here"
  mkdir "$here"
  e2e_start_program "$name" "$here" "$program" --midi-file ../song.mid --record take
  local pid_var="E2E_PID_$name"
  local pid=${!pid_var}
  e2e_wait_until 30 grep -q '^stream latency: ' "$work/$name.out" ||
    e2e_fail "$name: the piece did not start its stream"
  e2e_wait_until 20 grep -q 'MIDI file: 4 messages' "$work/$name.err" || e2e_fail "$name: no length line"
  # The file lasts 4 s from the landscape's first frame; 2 s more for the release.
  sleep 6
  e2e_end "$pid" 10
  e2e_wait_until 10 grep -q '^Recorded .* to take.wav, 0 frames dropped$' "$work/$name.err" ||
    e2e_fail "$name: the recording was not finished"
  [ -s "$here/take.wav" ] || e2e_fail "$name: no take.wav in the folder it was started from"
  cp "$here/take.wav" "$work/out.wav"
  e2e_probe "$name-onset" onset
  local onset
  onset=$(e2e_value "$work/$name-onset.txt" onset_seconds)
  e2e_check "$onset > 0" "$name: nothing sounded"
  e2e_probe "$name-first" tones onset+0.1 onset+0.9 440 659.26
  e2e_probe "$name-second" tones onset+1.6 onset+2.4 440 659.26
  e2e_check "$(e2e_value "$work/$name-first.txt" tone440) > 10 * $(e2e_value "$work/$name-first.txt" tone659.26)" \
    "$name: the first note is not 440 Hz"
  e2e_check "$(e2e_value "$work/$name-second.txt" tone659.26) > 10 * $(e2e_value "$work/$name-first.txt" tone659.26)" \
    "$name: the second note did not sound after the first"
  e2e_log "pass: $name: $(grep -m1 "files are read from" "$work/$name.err")"
}

play_installed installed "$installed/bin/arborvance"
grep -qxF "arborvance: the piece's files are read from $installed/share/arborvance" "$work/installed.err" ||
  e2e_fail "the installed piece did not say where its files are"

moved=$work/moved/elsewhere
mkdir -p "$work/moved"
mv "$installed" "$moved"
play_installed moved "$moved/bin/arborvance"
grep -qxF "arborvance: the piece's files are read from $moved/share/arborvance" "$work/moved.err" ||
  e2e_fail "the moved piece did not find its files in the moved prefix"

# The program alone: its files are nowhere. It says so before anything opens.
mkdir -p "$work/alone/bin" "$work/alone/here"
cp "$moved/bin/arborvance" "$work/alone/bin/"
(cd "$work/alone/here" && env -u ARBORVANCE_DATA "$work/alone/bin/arborvance") \
  >"$work/alone.out" 2>"$work/alone.err"
status=$?
expected="arborvance: the piece's files (fill.wav, clockwork.wav, whine.wav, grassblades.tga) are in none of the places looked: the working directory $work/alone/here (./fill.wav, ./clockwork.wav, ./whine.wav, ../grassblades.tga), ARBORVANCE_DATA (not set), the installed folder $work/alone/share/arborvance"
[ "$status" -eq 1 ] || e2e_fail "files nowhere: status $status, not 1"
[ "$(cat "$work/alone.err")" = "$expected" ] && [ ! -s "$work/alone.out" ] ||
  e2e_fail "files nowhere: not the one line expected: $(cat "$work/alone.err" "$work/alone.out")"
e2e_log "pass: files nowhere: status 1, $(cat "$work/alone.err")"

# ARBORVANCE_DATA names the moved files; a name that holds none is passed over and named.
(cd "$work/alone/here" && ARBORVANCE_DATA="$work/nothing" "$work/alone/bin/arborvance") \
  >"$work/nothing.out" 2>"$work/nothing.err"
grep -qF "ARBORVANCE_DATA $work/nothing, the installed folder" "$work/nothing.err" ||
  e2e_fail "ARBORVANCE_DATA without files: $(cat "$work/nothing.err")"
e2e_start_program named "$work/alone/here" env ARBORVANCE_DATA="$moved/share/arborvance" \
  "$work/alone/bin/arborvance" --midi-file ../../song.mid
e2e_wait_until 30 grep -q '^stream latency: ' "$work/named.out" || e2e_fail "ARBORVANCE_DATA: the piece did not start"
grep -qxF "arborvance: the piece's files are read from $moved/share/arborvance (ARBORVANCE_DATA)" "$work/named.err" ||
  e2e_fail "ARBORVANCE_DATA: $(head -n 3 "$work/named.err")"
e2e_end "$E2E_PID_named" 10
e2e_log "pass: installed, moved, alone and named by ARBORVANCE_DATA"
