#!/usr/bin/env bash
# The audio stream cannot be had, with a MIDI source present: the piece ends
# with status 1 and one line, after its MIDI input opened.
#   bad_audio.sh CASE PIECE SENDER PROBE SOUNDS_DIR
# CASE "rate": the only device, a JACK server at 48000 Hz, cannot run the
# stream at 44100 Hz, and the audio library says so.
# CASE "none": a JACK server without any audio port. On this machine the MIDI
# input needs a JACK server too, so a machine with no sound system at all
# fails at the MIDI input first; a server that carries MIDI but no audio is
# the way to reach the audio stream with no device behind it.
source "$(dirname "$0")/lib.sh"
which=$1
shift
e2e_args "$@"
case $which in
  rate) E2E_JACK_RATE=48000 stream=err
        line='RtApiJack::probeDeviceOpen: the requested sample rate (44100) is different than the JACK server rate (48000).' ;;
  none) E2E_JACK_CHANNELS=0 stream=out line='no audio devices found!' ;;
  *) e2e_log "unknown case $which"; exit 2 ;;
esac
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
# The MIDI callback is busy when the audio stream fails.
e2e_send keys "flood 500 100000 3"
e2e_start_program piece "$E2E_SOUNDS" "$E2E_PIECE"
e2e_wait_exit "$E2E_PID_piece" 30
out=$E2E_WORK/piece.out err=$E2E_WORK/piece.err

((E2E_STATUS < 128)) || e2e_fail "ended by signal $((E2E_STATUS - 128))"
grep -Eq "$E2E_SANITIZER_REPORTS" "$err" && e2e_fail "a sanitizer report: $(grep -Em1 "$E2E_SANITIZER_REPORTS" "$err")"
[ "$E2E_STATUS" -eq 1 ] || e2e_fail "exit status $E2E_STATUS, not 1"
grep -qx 'keys:out' "$err" || e2e_fail "the MIDI source was not listed: the MIDI input failed first"
grep -q '^Buffer size defined by RtAudio' "$err" && e2e_fail "the stream was opened"
grep -q '^stream latency: ' "$out" && e2e_fail "the stream ran"

file=$out
[ "$stream" = err ] && file=$err
last=$(grep -v '^[[:space:]]*$' "$file" | tail -n 1)
[ "$last" = "$line" ] || e2e_fail "the last line on std$stream is '$last', not '$line'"
[ "$(grep -cxF -- "$line" "$file")" -eq 1 ] || e2e_fail "'$line' is repeated"
e2e_log "pass: $which: status 1 after: $line"
