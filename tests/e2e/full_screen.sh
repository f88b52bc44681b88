#!/usr/bin/env bash
# --fullscreen: the window opens the size of the screen; F11 brings it back
# to 1000 x 750 at (50, 50), and F11 again makes it full screen again.
#   full_screen.sh PIECE SENDER PROBE SOUNDS_DIR
source "$(dirname "$0")/lib.sh"
e2e_play_from_keys "$@" --fullscreen
e2e_find_window
read -r screen_w screen_h < <(xdotool getdisplaygeometry) || e2e_fail "no screen size"

geometry() { xdotool getwindowgeometry --shell "$E2E_WINDOW" 2>/dev/null | tr '\n' ' '; }
# e2e_window_is X Y W H
window_is() { [ "$(geometry)" = "WINDOW=$E2E_WINDOW X=$1 Y=$2 WIDTH=$3 HEIGHT=$4 SCREEN=0 " ]; }

e2e_wait_until 10 window_is 0 0 "$screen_w" "$screen_h" ||
  e2e_fail "not full screen at start (${screen_w}x$screen_h): $(geometry)"
xdotool key --window "$E2E_WINDOW" F11
e2e_wait_until 10 window_is 50 50 1000 750 || e2e_fail "F11 did not bring back the window: $(geometry)"
xdotool key --window "$E2E_WINDOW" F11
e2e_wait_until 10 window_is 0 0 "$screen_w" "$screen_h" || e2e_fail "F11 did not make it full screen: $(geometry)"
e2e_quit 30
e2e_log "pass: full screen ${screen_w}x$screen_h, back to 1000x750 at 50,50 and full again"
