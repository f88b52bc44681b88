#!/usr/bin/env bash
# --midi-file: files that cannot be played end the piece with one line and
# status 1 before anything opens; a written file of type 1 (a tempo track,
# a tempo change, running status) sounds its notes at their times, with no
# MIDI port opened, and its chord grows tree 0 to its end. With --loop a
# file of 1.5 s sounds its note again every 1.5 s.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
e2e_args "$@"
work=$E2E_WORK

# 480 ticks a quarter: 960 ticks a second, then 480 from 3 s on.
tempo_track=$(midi_track 0 'ff 51 03 07 a1 20' 2880 'ff 51 03 0f 42 40' 0 'ff 2f 00')
notes=$(midi_track \
  2880 '90 45 64' 480 '45 00' 480 '4c 64' 480 '80 4c 00' \
  480 '90 3c 5a' 0 '3e 5a' 0 '40 5a' 0 '41 5a' 0 '43 5a' 0 '45 5a' 0 '47 5a' \
  9600 '80 3c 00' 0 '3e 00' 0 '40 00' 0 '41 00' 0 '43 00' 0 '45 00' 0 '47 00' 0 'ff 2f 00')
midi_file 1 480 "$work/song.mid" "$tempo_track" "$notes"

# Files it cannot play, with no X or JACK server: the file is read before
# the window or a stream is opened.
printf 'not a MIDI file\n' >"$work/text.mid"
head -c 40 "$work/song.mid" >"$work/cut.mid"
mkdir -p "$work/broken"
midi_broken_files "$work/broken"
for bad in "$work/missing.mid" "$work/text.mid" "$work/cut.mid" "$work/broken"/*.mid; do
  (cd "$E2E_SOUNDS" && env -u DISPLAY -u JACK_DEFAULT_SERVER "$E2E_PIECE" --midi-file "$bad") \
    >"$work/bad.out" 2>"$work/bad.err"
  status=$?
  [ "$status" -eq 1 ] || e2e_fail "$(basename "$bad"): status $status, not 1"
  [ "$(wc -l <"$work/bad.err")" -eq 1 ] && [ ! -s "$work/bad.out" ] ||
    e2e_fail "$(basename "$bad"): not one line: $(cat "$work/bad.err" "$work/bad.out")"
  grep -q "^arborvance: cannot play the MIDI file $bad: " "$work/bad.err" ||
    e2e_fail "$(basename "$bad"): $(cat "$work/bad.err")"
  e2e_log "$(basename "$bad"): $(cat "$work/bad.err")"
done
(cd "$E2E_SOUNDS" && env -u DISPLAY -u JACK_DEFAULT_SERVER ARBORVANCE_MIDI_FILE_DELAY=soon \
  "$E2E_PIECE" --midi-file "$work/song.mid") >"$work/bad.out" 2>"$work/bad.err"
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/bad.err")" -eq 1 ] &&
  grep -q '^arborvance: ARBORVANCE_MIDI_FILE_DELAY must be seconds' "$work/bad.err" ||
  e2e_fail "a bad delay: status $status, $(cat "$work/bad.err")"

e2e_start_jack
e2e_start_x
e2e_start_program piece "$E2E_SOUNDS" "$E2E_PIECE" --midi-file "$work/song.mid"
file_piece_ready() {
  e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended early"
  grep -q '^stream latency: ' "$work/piece.out" && e2e_has_port "$E2E_OUT_L" && e2e_has_port "$E2E_OUT_R"
}
e2e_wait_until 30 file_piece_ready || e2e_fail "the piece did not start its stream"
grep -qx 'MIDI file: 18 messages, 27.000 s' "$work/piece.err" || e2e_fail "no length line for the file"
e2e_has_port "$E2E_MIDI_IN" && e2e_fail "a MIDI port was opened for the file"

# The first note starts 3 s into the file, after the stream runs.
e2e_record "$work/out.wav" 8 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_recorded 30

e2e_probe onset onset
onset=$(e2e_value "$work/onset.txt" onset_seconds)
e2e_check "$onset > 0" "nothing sounded"
# Note 69 (440 Hz) at 3 s, note 76 (659.26 Hz) at 5 s, each held a second:
# each rises through half its peak at the same moment after its start.
e2e_probe first rise onset-0.1 onset+0.8 0.02 440 0.5
e2e_probe second rise onset+1.9 onset+2.8 0.02 659.26 0.5
e2e_probe before tones onset+1.5 onset+1.95 659.26
e2e_probe during tones onset+2.1 onset+2.55 659.26
gap=$(awk -v a="$(e2e_value "$work/first.txt" rise_seconds)" -v b="$(e2e_value "$work/second.txt" rise_seconds)" \
  'BEGIN { print b - a }')
# The server's period: a message waits at most that long for the next
# buffer, so two notes land up to a period nearer or further apart than in
# the file. The crossings themselves are read to a few milliseconds (the
# other note's reverb and partials move them a little): 5 ms more.
period=$(awk 'BEGIN { print 512 / 44100 }')
slack=$(awk -v p="$period" 'BEGIN { print p + 0.005 }')
e2e_check "$gap > 2 - $slack && $gap < 2 + $slack" "the notes are not 2 s apart within a period: $gap s"
e2e_check "$(e2e_value "$work/during.txt" tone659.26) > 10 * $(e2e_value "$work/before.txt" tone659.26)" \
  "note 76 sounded before its time"

# The chord of seven at 7 s grows tree 0 to its end (about 10 s at the
# fastest level), waited for with a generous bound.
e2e_wait_until 40 grep -qx '0' "$work/piece.err" || e2e_fail "the file's chord did not grow tree 0"
e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended"
e2e_quit 10

# One note at 0.5 s, released at 0.8 s; the file ends at 1.5 s.
midi_file 0 480 "$work/loop.mid" "$(midi_track 480 '90 45 64' 288 '80 45 00' 672 'ff 2f 00')"
# The delay lets the recorder start before the first pass.
e2e_start_program piece "$E2E_SOUNDS" env ARBORVANCE_MIDI_FILE_DELAY=1 "$E2E_PIECE" --midi-file "$work/loop.mid" --loop
e2e_wait_until 30 file_piece_ready || e2e_fail "the looping piece did not start its stream"
grep -qx 'MIDI file: 2 messages, 1.500 s, looped' "$work/piece.err" || e2e_fail "no length line for the loop"
e2e_record "$work/out.wav" 6 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_recorded 30
e2e_probe loop_onset onset
# The last pass's reverb is still there, far below the new note's peak.
rises=()
for pass in 0 1 2; do
  e2e_probe "loop$pass" rise "onset$(awk -v p=$pass 'BEGIN { printf "%+g", 1.5 * p - 0.1 }')" \
    "onset$(awk -v p=$pass 'BEGIN { printf "%+g", 1.5 * p + 0.3 }')" 0.02 440 0.5
  rises+=("$(e2e_value "$work/loop$pass.txt" rise_seconds)")
done
for pass in 1 2; do
  e2e_check "${rises[pass]} - ${rises[0]} > 1.5 * $pass - $slack && ${rises[pass]} - ${rises[0]} < 1.5 * $pass + $slack" \
    "pass $pass of the loop does not start $((pass * 3 / 2)).$((pass * 15 % 10)) s after the first within a period"
done
e2e_quit 10
e2e_log "pass: notes ${gap} s apart (2 s in the file, period $period s), tree 0 grown from the file," \
  "loop passes at ${rises[*]} s"
