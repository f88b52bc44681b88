#!/usr/bin/env bash
# The piece on a PipeWire desktop's sound server, run headless here: a
# private session bus, pipewire and wireplumber with a private runtime
# folder, and a null sink as the device, its clock at 48000 Hz.
#  - Through PipeWire's JACK (pw-jack): it plays at 48000 Hz, says so in one
#    line, and a MIDI file's note 69 is recorded at 440 Hz.
#  - Through ALSA's default device into PipeWire (--audio-api alsa): it
#    plays through the output alone (ALSA cannot link a duplex stream's two devices there, and
#    the output would starve behind the input), so no line says it could not
#    synchronise them; the underruns the stream reported are logged.
# Skips, with one line, only where PipeWire is not installed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
e2e_args "$@"
work=$E2E_WORK
for tool in pipewire wireplumber pw-jack pw-cli dbus-daemon; do
  command -v "$tool" >/dev/null || { e2e_log "skip: PipeWire is not installed here ($tool)"; exit 77; }
done

start_private_pipewire
e2e_start_x

midi_file 0 480 "$work/note.mid" "$(midi_track 960 '90 45 64' 1920 '80 45 00' 1920 'ff 2f 00')"
# play NAME [PROGRAM...]: the piece through PROGRAM, the file looped,
# recorded, stopped with "q" once five seconds of it are written; $api,
# where set, is its --audio-api.
play() {
  local name=$1
  shift
  e2e_start_program piece "$E2E_SOUNDS" "$@" "$E2E_PIECE" ${api:+--audio-api "$api"} --midi-file "$work/note.mid" \
    --loop --record "$work/$name.wav"
  ready() {
    e2e_gone "$E2E_PID_piece" && e2e_fail "$name: the piece ended early"
    grep -q '^stream latency: ' "$work/piece.out"
  }
  e2e_wait_until 30 ready || e2e_fail "$name: the piece did not start its stream"
  sleep 6  # five seconds of a looped file played, the span the checks read
  e2e_quit 10
  cp "$work/piece.err" "$work/$name.err"
  "$E2E_PROBE" "$work/$name.wav" info >"$work/$name.info"
  e2e_check "$(e2e_value "$work/$name.info" seconds) > 4" "$name: less than 4 s recorded"
  e2e_check_range "$work/$name.wav"
  "$E2E_PROBE" "$work/$name.wav" tones onset+0.3 onset+1.8 440 466.16 >"$work/$name.tones"
  e2e_check_440 "$work/$name.tones" "$name: note 69 is not at 440 Hz"
}

play jack pw-jack
[ "$(e2e_value "$work/jack.info" rate)" = 48000 ] || e2e_fail "pw-jack: recorded at $(e2e_value "$work/jack.info" rate) Hz"
grep -qx 'arborvance: the sound server runs at 48000 Hz: playing at 48000 Hz' "$work/jack.err" ||
  e2e_fail "pw-jack: no line about the server's rate"

# Beside PipeWire the bare piece takes its JACK by itself: ALSA is asked for.
api=alsa play alsa
grep -q 'unable to synchronize input and output devices' "$work/alsa.err" &&
  e2e_fail "alsa: a duplex stream across two devices was opened"
e2e_log "alsa: $(grep -c 'underrun' "$work/alsa.err") underrun lines; $(grep 'ran short' "$work/alsa.err" || echo 'no underrun reported')"
e2e_log "pass: through pw-jack at 48000 Hz, and through ALSA's default into PipeWire"
