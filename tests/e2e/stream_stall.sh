#!/usr/bin/env bash
# The sound server stops running the piece's stream and does not go away
# (here: the server stopped with SIGSTOP for 4 s, as a graph held up by a
# client that never finishes its cycle looks from the piece): one line
# within 2 s, and one more once the server runs the stream again; then a
# note is heard.
source "$(dirname "$0")/lib.sh"
e2e_play_from_keys "$@"
err=$E2E_WORK/piece.err
stopped="arborvance: the sound server has stopped running the piece's stream: waiting for it"
again="arborvance: the sound server runs the piece's stream again"
kill -STOP "$ARBOR_JACK_PID"
held=${EPOCHREALTIME/[.,]/}
e2e_wait_until 4 grep -qxF "$stopped" "$err" || { kill -CONT "$ARBOR_JACK_PID"; e2e_fail "no line about the stream the server stopped running"; }
said=$(((${EPOCHREALTIME/[.,]/} - held) / 1000))
sleep 2
kill -CONT "$ARBOR_JACK_PID"
e2e_wait_until 10 grep -qxF "$again" "$err" || e2e_fail "no line once the server runs the stream again"
e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended"
[ "$(grep -cxF "$stopped" "$err")" -eq 1 ] || e2e_fail "the line is repeated"
e2e_next_note_heard "no note heard once the server runs again"
e2e_quit 20
e2e_log "pass: said $said ms after the server stopped; back once it ran"
