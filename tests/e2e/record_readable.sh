#!/usr/bin/env bash
# A recording every reader opens whole however the piece ends: killed with
# SIGKILL (the WAV file and the MIDI take read by soxi, the project's WAV
# probe and its MIDI reader, short by at most a second), its window
# destroyed by the X server (xkill), and, as root, on a
# 2 MB disk that fills while the piece plays on (the file read while it
# plays and after, "cut short" said once).
#   record_readable.sh PIECE SENDER PROBE SOUNDS MIDI_DUMP
source "$(dirname "$0")/lib.sh"
work=$E2E_WORK
dump=$(realpath -- "$5")
take=$work/killed.wav
# Stereo 32-bit float at the piece's 44100 Hz.
bytes_a_second=352800

# soxi's length of FILE in seconds, its warnings on the library's own
# header left out.
length() { soxi -V1 -D "$1"; }
# Seconds of samples the file holds, from its size.
held() { awk -v s="$(stat -c %s "$1")" -v r=$bytes_a_second 'BEGIN { printf "%.6f\n", (s - 80) / r }'; }
readable() {
  local file=$1 why=$2 seconds
  seconds=$(length "$file") || e2e_fail "$why: soxi cannot read $file"
  e2e_check "$seconds <= $(held "$file") + 0.00001 && $seconds >= $(held "$file") - 1" \
    "$why: soxi reads $seconds s of the $(held "$file") s $file holds"
  "$E2E_PROBE" "$file" complete >"$work/complete.txt" 2>&1 || e2e_fail "$why: the probe cannot read $file"
  e2e_check "$(e2e_value "$work/complete.txt" data_claimed) > 0 && \
    $(e2e_value "$work/complete.txt" data_claimed) <= $(e2e_value "$work/complete.txt" data_held)" \
    "$why: the probe reads a header that does not fit: $(tr '\n' ' ' <"$work/complete.txt")"
  e2e_log "pass: $why: soxi reads $seconds s of $(held "$file") s"
}

e2e_play_from_keys "${@:1:4}" --record "$take" --record-midi "$work/killed.mid"
started=$(date +%s.%N)
notes=(60 64 67 72 76)
for note in "${notes[@]}"; do e2e_send keys "on $note 90" 'wait 0.3' "off $note" 'wait 0.3'; done
sleep 4
kill -KILL "$E2E_PID_piece"
played=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
e2e_wait_exit "$E2E_PID_piece" 10
readable "$take" "SIGKILL"
seconds=$(length "$take")
e2e_check "$seconds >= $played - 1" "SIGKILL: soxi reads $seconds s of $played s played"
"$dump" "$work/killed.mid" >"$work/killed.txt" 2>&1 || e2e_fail "the killed take cannot be read: $(cat "$work/killed.txt")"
heard=$(grep -c -E '^[0-9.]+ (90|80) ' "$work/killed.txt")
[ "$heard" -eq $((2 * ${#notes[@]})) ] || e2e_fail "the killed take holds $heard messages, not $((2 * ${#notes[@]}))"
e2e_log "pass: SIGKILL after $played s: the take holds its $heard messages"

# The window destroyed by the X server (its client killed there): the
# piece goes, however it goes; the recording reads whole.
take=$work/lost.wav
e2e_start_piece keys:out --record "$take"
e2e_send keys 'on 64 90' 'wait 1' 'off 64'
e2e_find_window
sleep 2.5
xkill -id "$E2E_WINDOW" >/dev/null 2>&1 || e2e_fail "xkill could not reach the window"
e2e_wait_until 20 e2e_gone "$E2E_PID_piece" || e2e_fail "the piece outlived its window"
wait "$E2E_PID_piece"
e2e_log "the piece ended with status $? without its window"
readable "$take" "the window destroyed"
e2e_check "$(length "$take") >= 2" "the window destroyed: soxi reads $(length "$take") s of more than 2.5 s"

if [ "$(id -u)" -ne 0 ] || [ -z "$E2E_PRIVATE_SHM" ]; then
  e2e_log "skip: a full disk needs root in a mount namespace of the test's own"
  exit 0
fi
disk=$work/disk
mkdir "$disk"
mount -t tmpfs -o size=2m arbor_e2e_disk "$disk" || e2e_fail "cannot mount a tmpfs"
take=$disk/take.wav
e2e_start_piece keys:out --record "$take"
e2e_send keys 'on 69 90' 'wait 1' 'off 69'
full() { [ "$(stat -c %s "$take")" -ge $((2 * 1024 * 1024 - 8192)) ]; }
e2e_wait_until 30 full || e2e_fail "the recording does not fill the disk: $(stat -c %s "$take") bytes"
sleep 1.2
readable "$take" "a full disk, still playing"
e2e_quit 30
readable "$take" "a full disk, ended"
e2e_check "$(e2e_value "$work/complete.txt" complete) == 1" "a full disk, ended: the header is not the data's"
[ "$(grep -c "^The recording $take is cut short: No space left on device$" "$E2E_WORK/piece.err")" -eq 1 ] ||
  e2e_fail "no line saying the recording is cut short: $(cat "$E2E_WORK/piece.err")"
umount "$disk"
