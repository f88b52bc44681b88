#!/usr/bin/env bash
# Without any MIDI source the piece ends with status 1 after the MIDI
# library's message and one line of its own naming the ways on, before its
# audio stream starts (the stream is opened
# first, for the voices are made at the rate it runs at, but never runs).
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_program piece "$E2E_SOUNDS" "$E2E_PIECE"
e2e_wait_exit "$E2E_PID_piece" 30
[ "$E2E_STATUS" -eq 1 ] || e2e_fail "exit status $E2E_STATUS, not 1"

ways_on='arborvance: no MIDI source: start arborvance-demo to play the built-in phrase, or start the piece with --wait-for-midi to wait for a keyboard'
mapfile -t lines < <(grep -v '^$' "$E2E_WORK/piece.err" | tail -n 2)
[ "${#lines[@]}" -eq 2 ] || e2e_fail "no message"
last=${lines[0]}
case "$last" in *::*) ;; *) e2e_fail "the line before the piece's is not the MIDI library's message: $last" ;; esac
[ "${lines[1]}" = "$ways_on" ] || e2e_fail "the last line is not the piece's ways on: ${lines[1]}"
[ "$(grep -cxF -- "$last" "$E2E_WORK/piece.err")" -eq 1 ] || e2e_fail "the message is repeated"
[ "$(grep -cxF -- "$ways_on" "$E2E_WORK/piece.err")" -eq 1 ] || e2e_fail "the ways on are repeated"
grep -q '^stream latency: ' "$E2E_WORK/piece.out" && e2e_fail "the audio stream was started"
e2e_log "pass: status 1 after: $last"
