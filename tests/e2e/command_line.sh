#!/usr/bin/env bash
# The command line, as a table: options, the status they end with, and the
# first line they write (or, for the ones that end the piece after it
# looked for its source or device, the last one), with two MIDI sources
# and the dummy device present.
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_sender alpha alpha out
e2e_start_sender beta beta out

# check_case STATUS STREAM WHICH LINE OPTION...: STREAM out or err, WHICH
# first or last (of the non-blank lines).
check_case() {
  local status=$1 stream=$2 which=$3 line=$4 got
  shift 4
  e2e_start_program case "$E2E_SOUNDS" "$E2E_PIECE" "$@"
  e2e_wait_exit "$E2E_PID_case" 30
  [ "$E2E_STATUS" -eq "$status" ] || e2e_fail "$*: status $E2E_STATUS, not $status"
  if [ "$which" = first ]; then
    got=$(grep -v '^[[:space:]]*$' "$E2E_WORK/case.$stream" | head -n 1)
  else
    got=$(grep -v '^[[:space:]]*$' "$E2E_WORK/case.$stream" | tail -n 1)
  fi
  [ "$got" = "$line" ] || e2e_fail "$*: the $which line on std$stream is '$got', not '$line'"
  e2e_log "pass: $* -> $status, $got"
}

check_case 0 out first 'ARBORVANCE: an interactive audiovisual piece played from a MIDI keyboard.' --help
check_case 0 out first "arborvance $(awk '/^project\(arborvance VERSION/ { print $3 }' \
  "$(dirname "$0")/../../CMakeLists.txt")" --version
check_case 0 out first 'MIDI input sources (back end, index, name):' --list
check_case 2 err first 'arborvance: --channel: must be 1 to 16 or all, not 17' --channel 17
check_case 2 err first 'arborvance: The following argument was not expected: --bogus' --bogus
check_case 1 err last 'arborvance: no MIDI source matches "zzz"; the sources are: alpha:out, beta:out' --midi zzz
check_case 1 err last 'arborvance: no audio device matches "hdmi"; the devices are: 0 system' --midi alpha --audio-device hdmi

# What --list shows of the two sources and the dummy device.
e2e_start_program case "$E2E_SOUNDS" "$E2E_PIECE" --list
e2e_wait_exit "$E2E_PID_case" 30
for line in '  jack 0 alpha:out' '  jack 1 beta:out' \
  '  0 system  in 2, out 2, rates 44100, default output, default input'; do
  grep -qxF -- "$line" "$E2E_WORK/case.out" || e2e_fail "--list does not show '$line'"
done
e2e_connected alpha:out "$E2E_MIDI_IN" && e2e_fail "--list left an input behind"
e2e_log "pass: --list shows both sources and the device"

# With no server to reach, --list still answers, and says what is missing.
JACK_DEFAULT_SERVER=arbor_no_such_server e2e_start_program case "$E2E_SOUNDS" "$E2E_PIECE" --list
e2e_wait_exit "$E2E_PID_case" 30
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "--list without a server: status $E2E_STATUS, not 0"
grep -q 'alpha:out' "$E2E_WORK/case.out" && e2e_fail "--list without a server lists alpha:out"
grep -q '^Audio devices' "$E2E_WORK/case.out" || e2e_fail "--list without a server shows no audio part"
grep -qx '  none' "$E2E_WORK/case.out" || e2e_fail "--list without a server does not say none"
e2e_log "pass: --list without a server: $(grep -c '^  none' "$E2E_WORK/case.out") parts say none"
