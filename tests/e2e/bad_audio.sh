#!/usr/bin/env bash
# The audio stream the piece asks for cannot be had, with a busy MIDI source
# present.
#   bad_audio.sh CASE PIECE SENDER PROBE SOUNDS_DIR
# CASE "rate": the only device, a JACK server at 48000 Hz, refuses the
# stream at 44100 Hz: the piece opens it at the server's rate instead, says
# so in one line, and plays on, its MIDI input open.
# CASE "none": a JACK server without any audio port: the piece ends with
# status 1 and one line on standard output, before its MIDI input opens
# (the stream is opened first, for the voices are made at its rate). On
# this machine the MIDI input needs a JACK server too, so a server that
# carries MIDI but no audio is the way to reach a stream with no device.
source "$(dirname "$0")/lib.sh"
which=$1
shift
e2e_args "$@"
case $which in
  rate) E2E_JACK_RATE=48000 stream=err line='arborvance: the sound server runs at 48000 Hz: playing at 48000 Hz' ;;
  none) E2E_JACK_CHANNELS=0 stream=out line='no audio devices found!' ;;
  *) e2e_log "unknown case $which"; exit 2 ;;
esac
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
out=$E2E_WORK/piece.out err=$E2E_WORK/piece.err
if [ "$which" = rate ]; then
  E2E_SOURCE=keys:out
  e2e_start_piece keys:out
  [ "$(grep -cxF -- "$line" "$err")" -eq 1 ] || e2e_fail "not one line '$line'"
  grep -q 'requested sample rate' "$err" && e2e_fail "the library's refusal was printed"
  e2e_record "$E2E_WORK/out.wav" 4 "$E2E_OUT_L" "$E2E_OUT_R"
  e2e_send keys 'on 69 100' 'wait 2' 'off 69'
  e2e_recorded 30
  "$E2E_PROBE" "$E2E_WORK/out.wav" info >"$E2E_WORK/info.txt"
  [ "$(e2e_value "$E2E_WORK/info.txt" rate)" = 48000 ] || e2e_fail "not recorded at 48000 Hz"
  e2e_note_69_at_440 "note 69 is not at 440 Hz"
  e2e_quit 30
  e2e_no_sanitizer_report
  e2e_log "pass: rate: played at 48000 Hz after: $line"
  exit 0
fi
# The MIDI source is busy as the stream fails.
e2e_send keys "flood 500 100000 3"
e2e_start_program piece "$E2E_SOUNDS" "$E2E_PIECE"
e2e_wait_exit "$E2E_PID_piece" 30

((E2E_STATUS < 128)) || e2e_fail "ended by signal $((E2E_STATUS - 128))"
grep -Eq "$E2E_SANITIZER_REPORTS" "$err" && e2e_fail "a sanitizer report: $(grep -Em1 "$E2E_SANITIZER_REPORTS" "$err")"
[ "$E2E_STATUS" -eq 1 ] || e2e_fail "exit status $E2E_STATUS, not 1"
grep -q '^Buffer size defined by RtAudio' "$err" && e2e_fail "the stream was opened"
grep -q '^stream latency: ' "$out" && e2e_fail "the stream ran"

file=$out
[ "$stream" = err ] && file=$err
last=$(grep -v '^[[:space:]]*$' "$file" | tail -n 1)
[ "$last" = "$line" ] || e2e_fail "the last line on std$stream is '$last', not '$line'"
[ "$(grep -cxF -- "$line" "$file")" -eq 1 ] || e2e_fail "'$line' is repeated"
e2e_log "pass: $which: status 1 after: $line"
