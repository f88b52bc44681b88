#!/usr/bin/env bash
# The window taken from under the piece while it plays and records:
# destroyed by another client (xdotool windowclose destroys it, which the
# piece is never asked about; its next frame meets the X server's error),
# or the X server gone. Either must end through the stop path: status 1,
# one line that says what happened, and the recording finished, as any
# reader opens it; full screen too, where the screen is held on a
# connection of the piece's own that the server takes with it.
#   window_lost.sh destroyed|display PIECE SENDER PROBE SOUNDS_DIR [OPTION...]
source "$(dirname "$0")/lib.sh"
how=${1:-}
shift
case $how in
  destroyed) said='^arborvance: the X server refused a request \(Bad[A-Za-z]+, error [0-9]+, request [0-9]+\.[0-9]+\): the piece stops$' ;;
  display) said='^arborvance: the connection to the display was lost: the piece stops$' ;;
  *) e2e_log "usage: $0 destroyed|display PIECE SENDER PROBE SOUNDS_DIR"; exit 2 ;;
esac
take="$E2E_WORK/take.wav"
e2e_play_from_keys "$@" --record "$take"

e2e_send keys 'on 60 90' 'on 64 90' 'on 67 90' 'wait 1' 'off 60' 'off 64' 'off 67' 'on 69 80'
e2e_find_window
sleep 1
if [ "$how" = destroyed ]; then
  xdotool windowclose "$E2E_WINDOW" || e2e_fail "the window could not be destroyed"
else
  kill -KILL "$E2E_X_PID"
fi
e2e_wait_exit "$E2E_PID_piece" 30
[ "$E2E_STATUS" -eq 1 ] || e2e_fail "the window $how ended the piece with status $E2E_STATUS, not 1"
grep -Eq "$said" "$E2E_WORK/piece.err" || e2e_fail "the piece did not say what ended it"

grep -Eq "^Recorded [0-9.]+ s \([0-9]+ frames\) to $take, [0-9]+ frames dropped$" "$E2E_WORK/piece.err" ||
  e2e_fail "the recording was not finished"
"$E2E_PROBE" "$take" complete >"$E2E_WORK/complete.txt" || e2e_fail "the recording cannot be read"
e2e_check "$(e2e_value "$E2E_WORK/complete.txt" complete) == 1" "the recording's header does not fit its data"
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$take") ||
  e2e_fail "ffprobe cannot read the recording"
e2e_check "$seconds >= 1" "the recording holds $seconds s, less than was played"
e2e_check_range "$take"

e2e_no_sanitizer_report
e2e_log "pass: the window $how, status 1, a finished recording of $seconds s; said: $(grep -E "$said" "$E2E_WORK/piece.err")"
