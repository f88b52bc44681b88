#!/usr/bin/env bash
# The screen held on while the piece plays a MIDI file with no one at the
# computer, on an X server whose screen saver comes on after 2 s (as the
# screen-saver extension reports it, read every 50 ms by screen_saver) and a
# private session bus with a stand-in for the desktop's idle inhibitor:
# - full screen: the saver never comes on while it plays, the inhibit is
#   taken; after it ends on SIGTERM the saver comes on again and the
#   inhibit was given back; after SIGKILL both go with its connections;
# - in a window the saver comes on, and nothing is inhibited; F11 makes it
#   full screen and holds both, F11 again gives them back;
# - in a window with --hold-screen, the desktop refusing: the saver is held
#   all the same, and the refusal is one line.
# Skips (77) where dbus-daemon or python3's D-Bus bindings are missing.
# (Xvfb has no DPMS: the display's power saving is not judged here.)
#   screen_hold.sh PIECE SENDER PROBE SOUNDS SCREEN_SAVER IDLE_INHIBITOR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
e2e_args "$@"
[ $# -eq 6 ] || { e2e_log "usage: $0 PIECE SENDER PROBE SOUNDS SCREEN_SAVER IDLE_INHIBITOR"; exit 2; }
saver=$(realpath -- "$5")
inhibitor=$(realpath -- "$6")
work=$E2E_WORK
if ! command -v dbus-daemon >/dev/null || ! /usr/bin/python3 -c 'import dbus, gi' 2>/dev/null; then
  e2e_log "skip: dbus-daemon and python3-dbus with python3-gi are needed for the stand-in desktop"
  exit 77
fi

# Note 69 for half a second, played again and again (--loop).
midi_file 0 480 "$work/song.mid" "$(midi_track 0 '90 45 64' 480 '80 45 00' 480 'ff 2f 00')"
timeout=2
watch_seconds=6

e2e_start_jack
e2e_start_x
# The watcher stays connected throughout, so Xvfb keeps its setting between
# the runs (it starts over with its defaults when its last client goes).
e2e_start_program saver "$work" "$saver" watch "$timeout"
now_us() { printf '%s' "${EPOCHREALTIME/[.,]/}"; }
# saver_on_since MICROSECONDS: the saver has been seen on since then.
saver_on_since() { awk -v t="$1" '$1 >= t && $2 == "on" { found = 1 } END { exit !found }' "$work/saver.out"; }
e2e_wait_until 10 saver_on_since 0 || e2e_fail "the screen saver never came on with nobody there"

# A session bus of its own, with the stand-in on it.
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid" ||
  e2e_fail "no session bus could be started"
E2E_SERVER_PIDS+=("$(cat "$work/bus.pid")")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
start_inhibitor() {
  e2e_start_program "$1" "$work" "$inhibitor" "${@:2}"
  e2e_wait_until 10 grep -qx ready "$work/$1.out" || e2e_fail "the stand-in desktop did not start"
}
start_inhibitor desktop

# play NAME OPTION...: starts the piece playing the file; returns once its
# stream runs, with the moment it did in E2E_UP.
play() {
  local name=$1
  shift
  e2e_start_program "$name" "$E2E_SOUNDS" "$E2E_PIECE" --midi-file "$work/song.mid" --loop "$@"
  local pid_var="E2E_PID_$name"
  E2E_PLAYING=${!pid_var}
  e2e_wait_until 30 grep -q '^stream latency: ' "$work/$name.out" || e2e_fail "$name: the piece did not start"
  E2E_UP=$(now_us)
}
# held_while_playing NAME: the saver stays off for watch_seconds with the piece up.
held_while_playing() {
  sleep "$watch_seconds"
  e2e_gone "$E2E_PLAYING" && e2e_fail "$1: the piece ended early"
  saver_on_since "$E2E_UP" && e2e_fail "$1: the screen saver came on while the piece played: $(
    awk -v t="$E2E_UP" '$1 >= t && $2 == "on" { print ($1 - t) / 1e6 " s after the start"; exit }' "$work/saver.out")"
  e2e_log "$1: the screen saver stayed off for $watch_seconds s (it comes on after $timeout s)"
}
# comes_on_again NAME: once the hold is given back, the saver comes on again.
comes_on_again() {
  local ended
  ended=$(now_us)
  e2e_wait_until $((timeout * 4)) saver_on_since "$ended" ||
    e2e_fail "$1: the screen saver did not come on again once the hold was given back"
}
screen_lines() { grep -c 'the screen may go dark' "$work/$1.err"; }

# Full screen, ended by SIGTERM: its stop steps give everything back.
play full --fullscreen
e2e_wait_until 5 grep -qx 'Inhibit arborvance 1' "$work/desktop.out" ||
  e2e_fail "full: the desktop's idle timer was not inhibited: $(cat "$work/desktop.out")"
held_while_playing full
e2e_end "$E2E_PLAYING" 10
comes_on_again full
grep -qx 'UnInhibit 1' "$work/desktop.out" || e2e_fail "full: the inhibit was not given back: $(cat "$work/desktop.out")"
[ "$(screen_lines full)" -eq 0 ] || e2e_fail "full: $(grep 'screen may' "$work/full.err")"

# Full screen, killed: the server and the desktop let go of what its
# connections held.
play killed --fullscreen
e2e_wait_until 5 grep -qx 'Inhibit arborvance 2' "$work/desktop.out" || e2e_fail "killed: nothing inhibited"
kill -KILL "$E2E_PLAYING"
comes_on_again killed
e2e_wait_until 5 grep -qx 'gone 2' "$work/desktop.out" ||
  e2e_fail "killed: the desktop kept the inhibit: $(cat "$work/desktop.out")"

# A window: nothing is held.
"$saver" reset
play window
e2e_wait_until $((timeout * 4)) saver_on_since "$E2E_UP" ||
  e2e_fail "window: the screen saver did not come on in a window without --hold-screen"
e2e_gone "$E2E_PLAYING" && e2e_fail "window: the piece ended early"
[ "$(grep -c '^Inhibit ' "$work/desktop.out")" -eq 2 ] || e2e_fail "window: inhibited: $(cat "$work/desktop.out")"
# F11: full screen, held; F11 again: back in the window, given back.
e2e_find_window
xdotool key --window "$E2E_WINDOW" F11
e2e_wait_until 5 grep -qx 'Inhibit arborvance 3' "$work/desktop.out" || e2e_fail "F11: nothing inhibited full screen"
E2E_UP=$(now_us)
held_while_playing F11
xdotool key --window "$E2E_WINDOW" F11
e2e_wait_until 5 grep -qx 'UnInhibit 3' "$work/desktop.out" || e2e_fail "F11 again: the inhibit was not given back"
comes_on_again "F11 again"
e2e_end "$E2E_PLAYING" 10

# A window with --hold-screen, on a desktop that refuses: one line, and the
# X server's saver held all the same.
e2e_end "$E2E_PID_desktop" 5
start_inhibitor refusing refuse
"$saver" reset
play held --hold-screen
e2e_wait_until 5 grep -qx 'refused arborvance' "$work/refusing.out" || e2e_fail "held: the desktop was not asked"
held_while_playing held
e2e_end "$E2E_PLAYING" 10
comes_on_again held
expected="arborvance: the screen may go dark: the desktop's idle timer (org.freedesktop.ScreenSaver) cannot be held off: inhibiting is not allowed here"
[ "$(screen_lines held)" -eq 1 ] && grep -qxF "$expected" "$work/held.err" ||
  e2e_fail "held: not the one line expected: $(grep 'screen' "$work/held.err")"
e2e_log "pass: held full screen (--fullscreen, F11) and with --hold-screen, given back on SIGTERM, SIGKILL and F11, not held in a window"
