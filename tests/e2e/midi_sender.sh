#!/usr/bin/env bash
# The MIDI sender: waits for a listener, plays its script byte for byte, and
# refuses scripts it cannot read.
#   midi_sender.sh SENDER
source "$(dirname "$0")/lib.sh"
E2E_SENDER=$1
e2e_start_jack

cat >"$E2E_WORK/script" <<'SCRIPT'
# a note with clock bytes between
on 69 64
raw f8
raw FE
cc 64 127
wait 0.1
off 69
cc 123 0
raw ff
raw f0 7e 7f 06 01 f7
SCRIPT

e2e_start_program dump "$E2E_WORK" jack_midi_dump listener
e2e_wait_until 10 e2e_has_port 'listener:input' || e2e_fail "the MIDI monitor did not start"
e2e_start_program sender "$E2E_WORK" "$E2E_SENDER" --client player --port keys --wait-connected 20 script
e2e_wait_until 10 e2e_has_port 'player:keys' || e2e_fail "the sender's port did not appear"
sleep 0.3
grep -q . "$E2E_WORK/dump.out" && e2e_fail "the sender played before anything listened"
jack_connect player:keys listener:input || e2e_fail "cannot connect to the sender"
e2e_wait_exit "$E2E_PID_sender" 20
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the sender ended with status $E2E_STATUS"

expected='90 45 40|f8|fe|b0 40 7f|80 45 00|b0 7b 00|ff|f0 7e 7f 06 01 f7'
e2e_wait_until 5 grep -q 'f0 7e' "$E2E_WORK/dump.out"
got=$(sed -E 's/^ *[0-9]+: //; s/ +(note|control|$).*//' "$E2E_WORK/dump.out" | paste -sd '|')
[ "$got" = "$expected" ] || e2e_fail "received '$got', not '$expected'"

# Scripts that cannot be played end with status 1 and name the line.
for bad in 'on 128 1' 'on 60' 'off' 'raw' 'raw 1g' 'wait -1' 'wait soon' 'play 60' 'off 60 1' 'cc 64' 'cc 128 0' 'cc 64 1 2'; do
  printf 'wait 0\n%s\n' "$bad" | "$E2E_SENDER" --client bad --port out >"$E2E_WORK/bad.out" 2>&1
  status=$?
  [ "$status" -eq 1 ] || e2e_fail "'$bad' gave status $status"
  grep -q '^arbor_midi_send: line 2: ' "$E2E_WORK/bad.out" || e2e_fail "'$bad' was not reported"
done

# Nothing listening within the bound: status 1.
echo 'on 60 1' | "$E2E_SENDER" --client lonely --port out --wait-connected 0.5 >"$E2E_WORK/lonely.out" 2>&1
[ $? -eq 1 ] || e2e_fail "waiting for a listener did not give up"
e2e_log "pass: $got"
