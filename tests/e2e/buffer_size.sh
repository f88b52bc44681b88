#!/usr/bin/env bash
# The JACK server's buffer size changed under the running piece, at 48000
# Hz, while a MIDI file loops a chord: 1024 frames, then 128, then 2048.
# After each change one line says the stream was opened again, and the
# chord is heard again within 2 s, below full scale.
#   buffer_size.sh PIECE SENDER PROBE SOUNDS LEVEL_METER
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
METER=$(realpath -- "$5")
e2e_args "$@"
work=$E2E_WORK
err=$work/piece.err

# A chord of three held 1.9 s of every 2 s pass.
midi_file 0 480 "$work/chord.mid" "$(midi_track 0 '90 3c 64' 0 '40 64' 0 '43 64' \
  1824 '80 3c 00' 0 '40 00' 0 '43 00' 96 'ff 2f 00')"
E2E_JACK_RATE=48000 e2e_start_jack
e2e_start_x
e2e_start_program piece "$E2E_SOUNDS" "$E2E_PIECE" --midi-file "$work/chord.mid" --loop
ready() {
  e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended early"
  grep -q '^stream latency: ' "$work/piece.out" && e2e_has_port "$E2E_OUT_L"
}
e2e_wait_until 30 ready || e2e_fail "the piece did not start its stream"

E2E_LOGS+=("$work/meter.err")
"$METER" arbor_meter >"$work/meter.txt" 2>"$work/meter.err" &
E2E_PIDS+=($!)
e2e_wait_until 10 e2e_has_port arbor_meter:in || e2e_fail "the level meter did not start"
# The line's count, and the meter's last second.
reopened() { grep -c 'the sound server changed its buffer size: the stream was opened again' "$err"; }
reopened_at_least() { [ "$(reopened)" -ge "$1" ]; }
# The stream opened again has ports of the same names, which the meter is
# connected to anew.
listen() {
  e2e_wait_until 10 e2e_has_port "$E2E_OUT_L" || e2e_fail "the piece's output is gone"
  e2e_connected "$E2E_OUT_L" arbor_meter:in || timeout 5 jack_connect "$E2E_OUT_L" arbor_meter:in 2>/dev/null
  e2e_wait_until 10 e2e_connected "$E2E_OUT_L" arbor_meter:in || e2e_fail "the level meter could not listen"
}
# The meter's clock: 0 until it has written its first line.
meter_now() { tail -n 1 "$work/meter.txt" | awk '{ t = $1 + 0 } END { print t + 0 }'; }
meter_reached() { awk -v now="$(meter_now)" -v t="$1" 'BEGIN { exit !(now >= t) }'; }
listen
e2e_wait_until 10 meter_reached 3 || e2e_fail "the meter does not measure"

changes=0
for size in 1024 128 2048; do
  at=$(meter_now)
  jack_bufsize "$size" >/dev/null 2>&1 || e2e_fail "jack_bufsize $size failed"
  changes=$((changes + 1))
  e2e_wait_until 10 reopened_at_least "$changes" || e2e_fail "$size frames: no line about the stream opened again"
  listen
  e2e_wait_until 10 meter_reached "$(awk -v t="$at" 'BEGIN { print t + 3.5 }')" || e2e_fail "the meter stopped"
  # Heard again within 2 s (the meter's own reconnection included), and
  # on: every tenth from then to 3.5 s carries the chord or its ring.
  awk -v from="$at" -v size="$size" '
    $1 > from && $2 < 0.005 && silent == "" { silent = $1 }
    $1 > from && $2 >= 0.005 && silent != "" && back == "" { back = $1 }
    $1 > from + 2 && $1 <= from + 3.5 { n++; if ($2 < 0.005) { quiet++ } if ($3 > 1.0) { over++ } }
    END { printf "e2e: %s frames: silent from %s s, heard again at %s s (the change at %s s); %d tenths after 2 s, %d quiet, %d past full scale\n",
            size, silent, back, from, n, quiet, over;
          exit !(n >= 10 && quiet == 0 && over == 0) }' "$work/meter.txt" >&2 ||
    e2e_fail "$size frames: the chord is not heard again within 2 s of the change"
  e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended"
done
[ "$(reopened)" -eq 3 ] || e2e_fail "$(reopened) lines for 3 changes"
e2e_quit 10
e2e_log "pass: three buffer sizes, three lines, the chord heard again within 2 s each time"
