#!/usr/bin/env bash
# The sustain pedal through the whole piece. Six notes held, the pedal down
# 1 s later and the keys up at 1.5 s: 3 s after that the chord still sounds
# at half its held level or more, and the first tree finishes when six held
# keys finish it, within 10 %. The pedal up at 14 s releases the chord, as
# note-offs do (see e2e_released), from the level it held. Both runs plant trees of one type (one_tree_type,
# loaded with LD_PRELOAD), so the first tree takes the same depth steps in
# each, and its times are compared as a ratio.
#   sustain_pedal.sh PIECE SENDER PROBE SOUNDS ONE_TREE_TYPE
source "$(dirname "$0")/lib.sh"
one_type=$(realpath -- "$5")
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out

chord=('on 60 90' 'on 62 90' 'on 64 90' 'on 65 90' 'on 67 90' 'on 69 90')
keys_up=('off 60' 'off 62' 'off 64' 'off 65' 'off 67' 'off 69')

start_piece() {
  E2E_SOURCE=keys:out
  e2e_start_program piece "$E2E_SOUNDS" env --default-signal=INT LD_PRELOAD="$one_type" "$E2E_PIECE"
  e2e_wait_until 30 e2e_piece_ready || e2e_fail "the piece did not start its stream"
}
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }
tree0_done() { grep -qx '0' "$E2E_WORK/piece.err"; }

# Six keys held until tree 0 is done.
start_piece
start=$(now_us)
e2e_send keys "${chord[@]}"
e2e_wait_until 40 tree0_done || e2e_fail "six held keys did not finish tree 0"
keys_ms=$((($(now_us) - start) / 1000))
e2e_send keys "${keys_up[@]}"
e2e_quit 20

# The same chord, the pedal down at 1 s, the keys up at 1.5 s, the pedal up
# at 14 s, well after the tree is done.
start_piece
e2e_record "$E2E_WORK/out.wav" 21 "$E2E_OUT_L" "$E2E_OUT_R"
start=$(now_us)
e2e_send keys "${chord[@]}" 'wait 1' 'cc 64 127' 'wait 0.5' "${keys_up[@]}" 'wait 12.5' 'cc 64 0'
e2e_wait_until 40 tree0_done || e2e_fail "the pedal did not keep tree 0 growing"
pedal_ms=$((($(now_us) - start) / 1000))
e2e_recorded 40
e2e_quit 20

e2e_probe held rms onset+0.3 onset+0.9
e2e_probe sustained rms onset+4.5 onset+4.6
e2e_probe before rms onset+13.5 onset+13.9
held=$(e2e_value "$E2E_WORK/held.txt" rms0)
sustained=$(e2e_value "$E2E_WORK/sustained.txt" rms0)
before=$(e2e_value "$E2E_WORK/before.txt" rms0)
e2e_check "$held > 0.001" "the chord did not sound"
e2e_check "$sustained >= 0.5 * $held" "the pedal did not hold the chord: rms $sustained 3 s after the keys came up, $held held"
e2e_check "$pedal_ms > 0.9 * $keys_ms && $pedal_ms < 1.1 * $keys_ms" \
  "tree 0 took $pedal_ms ms under the pedal, $keys_ms ms under six held keys"
e2e_released pedal_up 14 "$before"
e2e_log "pass: held $held, 3 s after the keys $sustained; tree 0 in $pedal_ms ms (pedal) and $keys_ms ms (keys);" \
  "pedal up from $before: $E2E_RELEASED"
