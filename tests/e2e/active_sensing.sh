#!/usr/bin/env bash
# A keyboard that sends Active Sensing and falls silent, as one whose cable
# left a MIDI-to-USB box: its port stays. A chord held, 1 s of silence with
# no active sensing yet (nothing happens), then 0xFE every 200 ms for 2 s
# (the chord sounds on), then nothing: one line, and the chord is released
# as note-offs release it (see e2e_released), counted from the end of the
# 300 ms with no byte. The source is opened again: the next note sounds.
source "$(dirname "$0")/lib.sh"
e2e_play_from_keys "$@"
err=$E2E_WORK/piece.err
line='arborvance: the MIDI source keys:out went silent (no active sensing for 300 ms): every note released'

e2e_record "$E2E_WORK/out.wav" 9 "$E2E_OUT_L" "$E2E_OUT_R"
sensing=()
for _ in 1 2 3 4 5 6 7 8 9 10; do sensing+=('raw fe' 'wait 0.2'); done
# The last 0xFE comes 2.8 s after the chord: the 300 ms end at 3.1 s.
e2e_send keys 'wait 0.3' 'on 60 90' 'on 64 90' 'on 67 90' 'wait 1' "${sensing[@]}"
e2e_wait_until 15 grep -qxF "$line" "$err" || e2e_fail "no line about the source that went silent"
e2e_recorded 30
e2e_probe held rms onset+0.3 onset+0.8
e2e_probe unsensed rms onset+0.9 onset+1
e2e_probe sensed rms onset+2.7 onset+2.9
held=$(e2e_value "$E2E_WORK/held.txt" rms0)
unsensed=$(e2e_value "$E2E_WORK/unsensed.txt" rms0)
sensed=$(e2e_value "$E2E_WORK/sensed.txt" rms0)
e2e_check "$held > 0.001" "the chord did not sound"
e2e_check "$unsensed >= 0.5 * $held" "silence before any active sensing released the chord"
e2e_check "$sensed >= 0.5 * $held" "the chord did not sound on while active sensing came"
e2e_released silent 3.1 "$held"
released=$E2E_RELEASED
[ "$(grep -cF 'went silent' "$err")" -eq 1 ] || e2e_fail "not one line: $(grep -F 'went silent' "$err")"

e2e_next_note_heard "the next note is not heard"
[ "$(grep -cF 'went silent' "$err")" -eq 1 ] || e2e_fail "notes without active sensing were taken for silence"
e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended"
e2e_quit 20
e2e_log "pass: held $held, before sensing $unsensed, sensed $sensed; after the 300 ms: $released"
