#!/usr/bin/env bash
# A MIDI file cut short: three notes struck 6 s in and never released, the
# file ending 1 s later. Played once and with --loop, the notes are released
# at the file's end as note-offs release them (see e2e_released). With
# --loop the next pass sounds them again.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
e2e_args "$@"
work=$E2E_WORK
# 480 ticks a quarter at 120 beats a minute: 960 ticks a second.
midi_file 0 480 "$work/cut.mid" "$(midi_track 5760 '90 3c 64' 0 '40 64' 0 '43 64' 960 'ff 2f 00')"
e2e_start_jack
e2e_start_x

file_piece_ready() {
  e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended early"
  grep -q '^stream latency: ' "$work/piece.out" && e2e_has_port "$E2E_OUT_L" && e2e_has_port "$E2E_OUT_R"
}

for run in once loop; do
  options=()
  [ "$run" = loop ] && options=(--loop)
  # The delay lets the recorder start before the first pass.
  e2e_start_program piece "$E2E_SOUNDS" env ARBORVANCE_MIDI_FILE_DELAY=1 "$E2E_PIECE" \
    --midi-file "$work/cut.mid" "${options[@]}"
  e2e_wait_until 30 file_piece_ready || e2e_fail "$run: the piece did not start its stream"
  e2e_record "$work/out.wav" 18 "$E2E_OUT_L" "$E2E_OUT_R"
  e2e_recorded 40
  e2e_probe "${run}_held" rms onset+0.3 onset+0.9
  held=$(e2e_value "$work/${run}_held.txt" rms0)
  e2e_check "$held > 0.001" "$run: the file's notes did not sound"
  # The file ends 1 s after its notes.
  e2e_released "$run" 1 "$held"
  if [ "$run" = loop ]; then
    e2e_probe loop_again rms onset+7.3 onset+7.9
    e2e_check "$(e2e_value "$work/loop_again.txt" rms0) >= 0.5 * $held" "the next pass did not sound its notes"
  fi
  e2e_log "$run: held $held, after the file's end: $E2E_RELEASED"
  e2e_quit 10
done
e2e_log "pass"
