#!/usr/bin/env bash
# The JACK server stopped at 48000 Hz and started again at 44100 Hz while
# the piece plays and records: the voices are made anew at the new rate
# (a note is at its pitch there), the recording at 48000 Hz is finished
# with its line and goes on in NAME-2.wav at 44100 Hz, with one line.
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
work=$E2E_WORK
err=$work/piece.err

E2E_JACK_RATE=48000 e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
e2e_start_piece keys:out --record "$work/take.wav"
grep -qx 'arborvance: the sound server runs at 48000 Hz: playing at 48000 Hz' "$err" ||
  e2e_fail "no line about the server's rate"
e2e_send keys 'on 69 100' 'wait 1' 'off 69'
sleep 1.5  # the note played into the first file

e2e_stop_jack
e2e_kill_sender keys
e2e_wait_until 10 grep -q 'the sound server went away' "$err" || e2e_fail "no line about the server that went away"
E2E_JACK_RATE=44100 e2e_restart_jack
e2e_start_sender keys keys out
e2e_wait_until 15 grep -qx 'arborvance: the sound server is back: the stream runs again' "$err" ||
  e2e_fail "no line about the server that came back"
grep -qx 'arborvance: the voices play at 44100 Hz now' "$err" || e2e_fail "no line about the voices' new rate"
grep -qx "arborvance: the stream runs at 44100 Hz now: the recording goes on in $work/take-2.wav" "$err" ||
  e2e_fail "no line about the recording's second part"
grep -q "^Recorded .* to $work/take.wav, 0 frames dropped" "$err" || e2e_fail "the first part was not finished"
e2e_wait_until 15 e2e_connected keys:out "$E2E_MIDI_IN" || e2e_fail "the piece does not listen to keys:out again"

e2e_record "$work/out.wav" 5 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_send keys 'wait 1' 'on 69 100' 'wait 2' 'off 69'
e2e_recorded 30
"$E2E_PROBE" "$work/out.wav" info >"$work/out.info"
[ "$(e2e_value "$work/out.info" rate)" = 44100 ] || e2e_fail "the new server does not run at 44100 Hz"
e2e_note_69_at_440 "note 69 is not at 440 Hz on the new server"
e2e_quit 10

for part in take take-2; do
  "$E2E_PROBE" "$work/$part.wav" complete >"$work/$part.complete" || e2e_fail "$part.wav cannot be read"
  "$E2E_PROBE" "$work/$part.wav" info >"$work/$part.info"
  e2e_check "$(e2e_value "$work/$part.complete" complete) == 1" "$part.wav's header does not fit its data"
done
[ "$(e2e_value "$work/take.info" rate)" = 48000 ] || e2e_fail "take.wav is not at 48000 Hz"
[ "$(e2e_value "$work/take-2.info" rate)" = 44100 ] || e2e_fail "take-2.wav is not at 44100 Hz"
grep -q "^Recorded .* to $work/take-2.wav, " "$err" || e2e_fail "the second part was not finished"
e2e_log "pass: back at 44100 Hz: voices remade, note at its pitch, recording in two parts"
