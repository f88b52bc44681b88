#!/usr/bin/env bash
# What a sequencer's stop or a panic button sends, each 1 s after a chord:
# All Sound Off (control change 120) and System Reset (0xFF) are silence
# within 0.1 s, 40 dB under the held level and then nothing at all, the
# reverbs' tails cleared; All Notes Off (123) releases the chord as its
# note-offs do (see e2e_released), no louder than they leave it. Each chord
# starts from the silence the cut before it left.
source "$(dirname "$0")/lib.sh"
e2e_play_from_keys "$@"

# play NAME LINE...: the chord, the LINEs 1 s later, recorded; its held
# level in $held.
play() {
  e2e_record "$E2E_WORK/out.wav" 7 "$E2E_OUT_L" "$E2E_OUT_R"
  e2e_send keys 'wait 0.3' 'on 60 90' 'on 64 90' 'on 67 90' 'wait 1' "${@:2}"
  e2e_recorded 30
  e2e_probe "$1_onset" onset
  e2e_check "$(e2e_value "$E2E_WORK/$1_onset.txt" onset_seconds) >= 0.25" "$1: the recording did not start in silence"
  e2e_probe "$1_held" rms onset+0.3 onset+0.9
  held=$(e2e_value "$E2E_WORK/$1_held.txt" rms0)
  e2e_check "$held > 0.001" "$1: the chord did not sound"
  e2e_send keys 'off 60' 'off 64' 'off 67'
}

# cut NAME LINE: LINE silences the chord within 0.1 s and leaves nothing.
cut() {
  play "$1" "$2"
  e2e_probe "$1_after" rms onset+1.1 onset+1.3
  e2e_probe "$1_rest" rms onset+1.2 end
  after=$(e2e_value "$E2E_WORK/$1_after.txt" rms0)
  e2e_check "$after <= 0.01 * $held" "$1: not 40 dB down 0.1 s after: rms $after, $held held"
  e2e_check "$(e2e_value "$E2E_WORK/$1_rest.txt" rms0) == 0" "$1: a tail is left after the cut"
  e2e_log "$1: held $held, 0.1 s after $after, nothing after that"
}

cut all_sound_off 'cc 120 0'
cut system_reset 'raw ff'

# The chord's own note-offs, then All Notes Off, each after the silence of a cut.
play note_offs 'off 60' 'off 64' 'off 67'
e2e_released note_offs 1 "$held"
by_note_offs=$E2E_RELEASED
e2e_send keys 'cc 120 0'
play all_notes_off 'cc 123 0'
e2e_released all_notes_off 1 "$held"
for level in 20db 40db; do
  e2e_check "$(e2e_value "$E2E_WORK/all_notes_off_$level.txt" rms0) <= 1.25 * $(e2e_value "$E2E_WORK/note_offs_$level.txt" rms0)" \
    "all notes off leaves more than the note-offs do ($level)"
done
e2e_log "note-offs: $by_note_offs; all notes off: held $held, $E2E_RELEASED"
e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended"
e2e_quit 20
e2e_log "pass"
