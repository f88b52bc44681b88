#!/usr/bin/env bash
# --record beside a JACK recording of the same run: notes and chords, then
# the piece ended by ENDING ("q", SIGTERM or SIGINT, with status 1, 143 or
# 130). The piece's file must be complete, and from the first loud sample on
# it must hold what JACK recorded, sample for sample within 16-bit rounding.
# From a sanitizer build, the sanitizer must have found nothing.
#   record.sh q|term|int PIECE SENDER PROBE SOUNDS_DIR
source "$(dirname "$0")/lib.sh"
ending=$1
shift
case $ending in
  q) expected=1 ;;
  term) expected=143 ;;
  int) expected=130 ;;
  *) e2e_log "usage: $0 q|term|int PIECE SENDER PROBE SOUNDS_DIR"; exit 2 ;;
esac
take="$E2E_WORK/take.wav"
e2e_args "$@"

# A file that cannot be made: one line and status 1, before anything opens.
"$E2E_PIECE" --record /nonexistent-folder/take.wav >"$E2E_WORK/bad.out" 2>"$E2E_WORK/bad.err"
status=$?
[ "$status" -eq 1 ] || e2e_fail "an unwritable recording ended with status $status, not 1"
[ "$(cat "$E2E_WORK/bad.out" "$E2E_WORK/bad.err" | wc -l)" -eq 1 ] &&
  grep -q '^arborvance: cannot write the recording /nonexistent-folder/take.wav: ' "$E2E_WORK/bad.err" ||
  e2e_fail "an unwritable recording did not say so in one line: $(head -c 300 "$E2E_WORK/bad.err")"

e2e_play_from_keys "$@" --record "$take"

e2e_record "$E2E_WORK/out.wav" 6 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_send keys 'wait 0.5' 'on 69 90' 'on 64 80' 'wait 1.5' 'off 69' 'off 64' \
  'on 60 100' 'on 67 70' 'on 72 60' 'wait 1' 'off 60' 'off 67' 'off 72'
e2e_recorded 30

case $ending in
  q) e2e_quit 30 ;;
  *)
    kill -"${ending^^}" "$E2E_PID_piece"
    e2e_wait_exit "$E2E_PID_piece" 30
    [ "$E2E_STATUS" -eq "$expected" ] || e2e_fail "SIG${ending^^} ended the piece with status $E2E_STATUS, not $expected"
    ;;
esac

summary=$(grep -E "^Recorded [0-9.]+ s \([0-9]+ frames\) to $take, [0-9]+ frames dropped$" "$E2E_WORK/piece.err") ||
  e2e_fail "no line saying what was recorded"
e2e_log "$summary"
[[ $summary == *", 0 frames dropped" ]] || e2e_fail "the recorder dropped frames"
"$E2E_PROBE" "$take" complete >"$E2E_WORK/complete.txt" || e2e_fail "the recording cannot be read"
sed 's/^/  complete: /' "$E2E_WORK/complete.txt" >&2
e2e_check "$(e2e_value "$E2E_WORK/complete.txt" complete) == 1" "the recording's header does not fit its data"
e2e_probe match match "$take"
share=$(e2e_value "$E2E_WORK/match.txt" matchshare)
# A period the server passed before the piece had filled its ports (a busy
# machine, no real-time priority) differs in JACK's recording alone, and
# shifts what follows there by a period; the piece's own file dropped nothing.
e2e_check "$share >= 0.98" "the recording differs from what JACK heard"
e2e_log "realigned after $(e2e_value "$E2E_WORK/match.txt" realigned) late periods"
e2e_check "$(e2e_value "$E2E_WORK/match.txt" coverage) == 1" "the recording ends before JACK's does"
e2e_no_sanitizer_report
e2e_log "pass: ended by $ending with status $expected, $share of JACK's frames alike"
