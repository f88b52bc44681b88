#!/usr/bin/env bash
# Six held notes grow the first tree to its end: the piece writes "0" when
# tree 0 is done. At the fastest level a depth step takes 17 growth steps
# of 50 ms, and a tree has at most 11 of them: about 10 s, waited for with a
# generous bound.
source "$(dirname "$0")/lib.sh"
e2e_play_from_keys "$@"

grep -qx '0' "$E2E_WORK/piece.err" && e2e_fail "tree 0 was done before any note"
e2e_send keys 'on 60 90' 'on 62 90' 'on 64 90' 'on 65 90' 'on 67 90' 'on 69 90'
e2e_wait_until 35 grep -qx '0' "$E2E_WORK/piece.err" || e2e_fail "tree 0 did not finish while six notes were held"
e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended"
e2e_log "pass: tree 0 finished"
