#!/usr/bin/env bash
# With three MIDI sources the piece lists all three names, one per line, and
# listens to the first that is not a "Midi Through" port, and to no other.
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_sender through 'Midi Through' 'Midi Through Port-0'
e2e_start_sender first first out
e2e_start_sender second second out
e2e_start_piece first:out

printf '%s\n' 'Midi Through:Midi Through Port-0' first:out second:out >"$E2E_WORK/names"
grep -xF -f "$E2E_WORK/names" "$E2E_WORK/piece.err" >"$E2E_WORK/listed"
cmp -s "$E2E_WORK/names" "$E2E_WORK/listed" || e2e_fail "the sources are not listed once each, in order"
for other in 'Midi Through:Midi Through Port-0' second:out; do
  e2e_connected "$other" "$E2E_MIDI_IN" && e2e_fail "the piece listens to $other too"
done
e2e_log "pass: listed three sources, listens to first:out alone"
