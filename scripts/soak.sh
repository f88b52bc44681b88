#!/usr/bin/env bash
# A long run of the piece under load: a MIDI flood with chords held on top,
# so that the trees grow to the end, and keys pressed all along (viewpoints,
# growth by hand, arrows), then "q". Reports the resident memory and its
# growth, and the xruns that the JACK server reported while the piece played.
#   soak.sh [--ci] [SECONDS [BUILD_DIR]]
# SECONDS defaults to 600, BUILD_DIR to the project's build folder.
#
# Memory: the resident size after the first minute and at the end, as read.
# The software GL renderer's working memory grows with the geometry it
# draws, so it grows with every tree until the last one is done; a leak is
# growth beyond that. The judged figure is therefore the growth over the
# finished scene: the least resident size over a minute from 30 s after the
# last tree was done, against the least over the last minute. That working
# memory breathes by a few MB from frame to frame, above a floor that a
# leak would raise.
# Runs shorter than five minutes grow the trees to the end first, pressing
# "g" quickly, then show every viewpoint for 40 s, and judge windows of a
# third of the run, in which the eye stays still.
# Sound: recorded all along; no sample may be anything but a finite number
# within full scale (±1.0).
# Targets: under 1 MB of growth and no xrun. With --ci the run fails only
# on memory growth, the sound or a crash and reports the xruns: a shared
# machine can starve a server that runs without real-time priority.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/servers.sh"
source "$root/scripts/lib/programs.sh"
# Before the arguments are read: it starts the script over in a namespace of
# its own, with the same arguments.
own_namespace "$@"
set -uo pipefail
ci=""
[ "${1:-}" = --ci ] && { ci=1; shift; }
seconds=${1:-600}
build=$(realpath -- "${2:-${ARBOR_BUILD:-$root/build}}")
[[ $seconds =~ ^[0-9]+$ ]] && ((seconds >= 30)) ||
  { servers_say "usage: $0 [--ci] [SECONDS (30 or more) [BUILD_DIR]]"; exit 2; }
ARBOR_PIECE=$build/arborvance ARBOR_SENDER=$build/tools/midi_sender/arbor_midi_send ARBOR_SOUNDS=$build/stage/sounds
probe=$build/tests/e2e/wav_probe
xrun_count=$build/tests/e2e/xrun_count
for program in "$ARBOR_PIECE" "$ARBOR_SENDER" "$probe" "$xrun_count"; do
  [ -x "$program" ] || { servers_say "$program is missing: build the project first"; exit 2; }
done
short=$((seconds < 300))
window_s=$((short ? seconds / 3 : 60))
rate=${ARBOR_SOAK_RATE:-800}
seed=${ARBOR_SOAK_SEED:-1}
RANDOM=$seed

# glibc raises its threshold for serving big blocks from fresh mappings each
# time such a block is freed, and from then on keeps blocks of that size in
# the heap: the software renderer's big frame buffers then stay resident
# after their first use, a one-time step of tens of MB at a moment that
# depends on the frames. A fixed threshold gives them back when they are
# freed, so that the resident size follows what is in use.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072}
start_private_jack
start_private_x
start_sender keys keys out
start_piece keys:out
piece=$(pid_of piece)
record_ports "$ARBOR_TMP/out.wav" 0 "$ARBOR_OUT_L" "$ARBOR_OUT_R"
find_window

# Counted from here on: the piece's start-up is not under test.
ARBOR_LOGS+=("$ARBOR_TMP/xruns.out")
start_program xruns "$ARBOR_TMP" "$xrun_count" soak_xruns
wait_until 10 grep -q '^xruns' "$ARBOR_TMP/xruns.out" || servers_fail "the xrun counter did not start"
jack_xruns_before=$(grep -ci xrun "$ARBOR_TMP/jackd.log")
recorder_late() { grep -c "client = $ARBOR_RECORDER was not finished" "$ARBOR_TMP/jackd.log"; }
recorder_late_before=$(recorder_late)

# Ten-second cycles: six notes pressed over the flood for eight seconds,
# released for two. The flood's own first-channel notes keep voices busy in
# between. Written in the background: a long run's script outgrows the pipe.
{
  echo "flood $rate 0 $seed"
  for ((c = 0; c < seconds / 10 + 30; c++)); do
    printf 'on %d 100\n' 60 62 64 65 67 69
    echo "flood $rate 8"
    printf 'off %d\n' 60 62 64 65 67 69
    echo "flood $rate 2"
  done
} >&"$ARBOR_SENDER_FD_keys" &

rss() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$piece/status" 2>/dev/null; }
# A finished tree writes its number; the page keys write no line end, so a
# number may follow their words on the same line.
trees_done() { grep -cE '(^|arrow)[0-9]+$' "$ARBOR_TMP/piece.err"; }
alive() {
  if process_gone "$piece"; then
    wait "$piece"
    servers_fail "the piece ended $1 with status $?"
  fi
}
press() { xdotool key --window "$ARBOR_WINDOW" "$1" 2>/dev/null || servers_fail "could not press $1"; }

if ((short)); then
  grow_start=$SECONDS
  while (($(trees_done) < 20)); do
    alive "while the trees were grown"
    ((SECONDS - grow_start < 180)) || servers_fail "the trees were not done after 180 s of \"g\""
    press g
    sleep 0.1
  done
  servers_say "soak: the trees were grown in $((SECONDS - grow_start)) s"
fi

keys=(b f l r t h h Left Right Up Down Prior Next)
# The renderer's memory also follows the view: its high-water mark rises
# the first time a view takes more work than any before. A long run shows
# every view many times over before its judged minute; a short one shows
# each viewpoint for a second or so first, and then keeps the eye still
# (from the front), pressing only keys that do not move it, so that its
# minute judges the piece and not the views.
if ((short)); then
  warm_start=$SECONDS
  while ((SECONDS - warm_start < ${ARBOR_SOAK_WARMUP:-40})); do
    for key in b f l r t Up Down; do
      alive "while warming up"
      press "$key"
      sleep 1
      press Left; press Right; press Prior; press Next
    done
  done
  press f
  keys=(h h g Left Right Prior Next)
fi
: >"$ARBOR_TMP/rss.log"
start=$SECONDS
all_done_at=""
for ((t = 1; t <= seconds; t++)); do
  while ((SECONDS - start < t)); do sleep 0.05; done
  alive "after $t s"
  if ((t % 2 == 0)); then
    key=${keys[RANDOM % ${#keys[@]}]}
    ((t % 10 == 0)) && key=g
    press "$key"
    echo "$t $key" >>"$ARBOR_TMP/keys_pressed.log"
  fi
  done_now=$(trees_done)
  [ -z "$all_done_at" ] && ((done_now >= 20)) && all_done_at=$t
  echo "$t $(rss) $done_now" >>"$ARBOR_TMP/rss.log"
  ((t % 60 == 0)) && servers_say "soak: $t/$seconds s, RSS $(rss) kB, trees done $done_now"
done
alive "at the end"
kill -TERM "$ARBOR_PID_xruns"
wait_exit "$ARBOR_PID_xruns" 10
xruns=$(awk '$1 == "xruns" { n = $2 } END { print n + 0 }' "$ARBOR_TMP/xruns.out")
jack_xruns=$(($(grep -ci xrun "$ARBOR_TMP/jackd.log") - jack_xruns_before))
# The recorder is one more client the server waits for, and without
# real-time priority it too is late now and then: the piece is judged
# without the cycles the server names the recorder in.
recorder_xruns=$(($(recorder_late) - recorder_late_before))
piece_xruns=$((xruns > recorder_xruns ? xruns - recorder_xruns : 0))
by_client=$(grep -o 'client = .* was not finished' "$ARBOR_TMP/jackd.log" | sed 's/client = //; s/ was not finished//' |
  sort | uniq -c | awk '{ n = $1; $1 = ""; printf "%s%s:%s", sep, substr($0, 2), " " n; sep = ", " }')
dropped=$(grep -ci 'ringbuffer' "$ARBOR_TMP/keys.log")
trees=$(trees_done)

press q
wait_exit "$piece" 10
status=$ARBOR_STATUS
end_recording
# The wav probe's figures of the recording: no sample may be anything but a
# finite number within full scale.
range=$ARBOR_TMP/range.txt
value() { awk -v k="$1" '$1 == k { print $2 }' "$range"; }
in_range=""
"$probe" "$ARBOR_REC_FILE" range >"$range" && [ "$(value nonfinite)" = 0 ] && [ "$(value over)" = 0 ] && in_range=1

# rss_at T: the size read at T s. least_rss FROM TO: the least over [FROM, TO).
rss_at() { awk -v t="$1" '$1 == t { print $2 }' "$ARBOR_TMP/rss.log"; }
least_rss() {
  awk -v a="$1" -v b="$2" '$1 >= a && $1 < b && (m == "" || $2 < m) { m = $2 } END { print m }' "$ARBOR_TMP/rss.log"
}
first_read_at=$((short ? window_s : 60))
raw_first=$(rss_at "$first_read_at") raw_end=$(rss_at "$seconds")
if ((short)); then
  from=0
else
  from=$((${all_done_at:-$seconds} + 30))
fi
judged=""
if ((from + window_s <= seconds - window_s)); then
  scene_first=$(least_rss "$from" $((from + window_s)))
  scene_end=$(least_rss $((seconds - window_s + 1)) $((seconds + 1)))
  judged=$((scene_end - scene_first))
fi

{
  echo "soak: $seconds s under a flood of $rate MIDI messages a second (seed $seed), chords held, keys every 2 s"
  echo "soak:   trees finished: $trees of 20${all_done_at:+, the last after $all_done_at s}$( ((short)) && echo ', grown before the timed run')"
  echo "soak:   resident memory after $first_read_at s: $raw_first kB, at the end: $raw_end kB: $((raw_end - raw_first)) kB more"
  if [ -n "$judged" ]; then
    echo "soak:   over the finished scene: at least $scene_first kB over ${window_s} s from $from s, $scene_end kB over the last ${window_s} s: growth $judged kB (target: under 1024 kB)"
  else
    echo "soak:   over the finished scene: not measured, the last tree was done too late in the run"
  fi
  echo "soak:   xruns while the piece played: $xruns, $piece_xruns without the recorder's $recorder_xruns (target: 0); the server's log names $jack_xruns${by_client:+ ($by_client)}"
  echo "soak:   xruns at (s): $(awk '$1 == "xruns" && $4 > 0 && $2 != last { printf "%s ", $4; last = $2 }' "$ARBOR_TMP/xruns.out")"
  echo "soak:   flood messages the sender could not queue: $dropped"
  echo "soak:   sound: peak $(value peak) (target: at most 1.0); frames beyond full scale: $(value over) in $(value over_seconds) s, not finite: $(value nonfinite)"
  echo "soak:   \"q\" at the end: status $status"
} >&2
[ -n "${ARBOR_SOAK_RSS_LOG:-}" ] && cp "$ARBOR_TMP/rss.log" "$ARBOR_SOAK_RSS_LOG" && cp "$ARBOR_TMP/keys_pressed.log" "$ARBOR_SOAK_RSS_LOG.keys" && cp "$ARBOR_TMP/piece.err" "$ARBOR_SOAK_RSS_LOG.err"
failed=""
((status < 128)) || failed+=" ended by signal $((status - 128));"
((status == 1)) || failed+=" \"q\" gave status $status;"
grep -Eq "$ARBOR_SANITIZER_REPORTS" "$ARBOR_TMP/piece.err" && failed+=" a sanitizer report;"
[ -n "$in_range" ] || failed+=" the sound left full scale;"
if [ -z "$judged" ]; then
  failed+=" the trees were not done in time to measure the finished scene;"
elif ((judged >= 1024)); then
  failed+=" memory grew by $judged kB over the finished scene;"
fi
[ -z "$ci" ] && ((piece_xruns > 0)) && failed+=" $piece_xruns xruns;"
[ -n "$failed" ] && servers_fail "soak:$failed"
servers_say "soak: pass"
