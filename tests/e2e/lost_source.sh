#!/usr/bin/env bash
# The source goes away while a chord is held: one line, the output decays
# as after a release, and the tree grows no further on notes nobody holds.
# The source comes back: the piece listens to it again and its notes sound.
source "$(dirname "$0")/lib.sh"
e2e_play_from_keys "$@"
err=$E2E_WORK/piece.err

# Seven notes held until tree 0 is done; how long that took bounds how long
# tree 1 would take at the same level.
start=${EPOCHREALTIME/[.,]/}
e2e_send keys 'on 60 90' 'on 62 90' 'on 64 90' 'on 65 90' 'on 67 90' 'on 69 90' 'on 71 90'
e2e_wait_until 40 grep -qx '0' "$err" || e2e_fail "tree 0 did not finish while seven notes were held"
tree0=$(((${EPOCHREALTIME/[.,]/} - start) / 1000))

# The chord sounds at the start of the recording, then the source is gone.
e2e_record "$E2E_WORK/out.wav" 6 "$E2E_OUT_L" "$E2E_OUT_R"
sleep 1
e2e_kill_sender keys
e2e_wait_until 10 grep -qx 'arborvance: the MIDI source keys:out went away: every note released; waiting for it to come back' "$err" ||
  e2e_fail "no line about the source that went away"
e2e_recorded 30
e2e_probe held rms 0.1 0.8
e2e_probe tail rms end-1 end
held=$(e2e_value "$E2E_WORK/held.txt" rms0)
tail=$(e2e_value "$E2E_WORK/tail.txt" rms0)
e2e_check "$held > 0.001" "the chord did not sound before the source went"
# Within a second of the loss the notes are released; four seconds later
# only the reverb's tail is left, as after any release (sound.sh).
e2e_check "$tail < 0.3 * $held" "the chord kept sounding after its source went"

# Tree 1, the same chord held, would finish in about as long as tree 0 did
# (a tree has 6 to 11 depth steps); two and a half times that passes
# without it.
wait_ms=$((tree0 * 5 / 2))
e2e_wait_until "$((wait_ms / 1000 + 1))" grep -qx '1' "$err" && e2e_fail "tree 1 grew on notes nobody holds"
e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended"

e2e_start_sender keys keys out
e2e_wait_until 10 grep -qx 'arborvance: listening to the MIDI source keys:out again' "$err" ||
  e2e_fail "no line about listening to the source again"
e2e_next_note_heard "the source's new note is not heard"
e2e_log "pass: tree 0 in ${tree0} ms; held $held, tail $tail; no tree 1 in ${wait_ms} ms; heard again"
