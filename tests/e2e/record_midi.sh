#!/usr/bin/env bash
# --record-midi: a JACK MIDI source plays a chord and a melody to the live
# piece, which keeps them in a MIDI file: the same messages in order, each
# as long after the one before as it was sent, within one audio period.
# Then the take is rendered (--render) and played live again (--midi-file),
# and both sound as the performance did, second by second within 1 dB. The
# notes are too few to take a depth step, so no granular layer keys on and
# nothing drawn at random changes the sound.
#   record_midi.sh PIECE SENDER PROBE SOUNDS MIDI_DUMP
source "$(dirname "$0")/lib.sh"
work=$E2E_WORK
dump=$(realpath -- "$5")
seed=26
e2e_play_from_keys "${@:1:4}" --record-midi "$work/take.mid" --record "$work/played.wav" --seed "$seed"

script=('on 60 90' 'on 64 90' 'on 67 90' 'wait 0.5' 'off 60' 'off 64' 'off 67' 'wait 0.3'
  'on 72 100' 'wait 0.25' 'off 72' 'on 74 100' 'wait 0.25' 'off 74' 'wait 0.1'
  'on 76 100' 'wait 0.25' 'off 76' 'on 79 110' 'wait 0.25' 'off 79')
e2e_send keys "${script[@]}"
# What was sent: each message's bytes and its time from the first.
t=0
: >"$work/sent.txt"
for line in "${script[@]}"; do
  set -- $line
  case $1 in
    wait) t=$(awk -v a="$t" -v b="$2" 'BEGIN { print a + b }') ;;
    on) printf '%s 90 %02x %02x\n' "$t" "$2" "$3" >>"$work/sent.txt" ;;
    off) printf '%s 80 %02x 00\n' "$t" "$2" >>"$work/sent.txt" ;;
  esac
done
notes_seconds=$t

# The recording's size tells its length while it runs (8 bytes a frame
# after 44): the notes, their tail and some room.
recorded() {
  awk -v b="$(stat -c %s "$1" 2>/dev/null || echo 0)" -v s="$2" 'BEGIN { exit !((b - 44) / 8 / 44100 > s) }'
}
e2e_wait_until 60 recorded "$work/played.wav" "$(awk -v n="$notes_seconds" 'BEGIN { print n + 9 }')" ||
  e2e_fail "the performance was not recorded"
e2e_quit 10
grep -q "^Recorded [0-9.]* s of MIDI ([0-9]* messages) to $work/take.mid, 0 messages dropped$" "$work/piece.err" ||
  e2e_fail "no word of the MIDI take: $(grep -i midi "$work/piece.err")"

# The take: the messages sent, in order, each after the one before by what
# was sent within a period (and a few milliseconds of the sender's sleeps).
"$dump" "$work/take.mid" >"$work/take.txt" || e2e_fail "the take cannot be read"
grep -v '^length ' "$work/take.txt" >"$work/heard.txt"
[ "$(cut -d' ' -f2- "$work/heard.txt")" = "$(cut -d' ' -f2- "$work/sent.txt")" ] ||
  e2e_fail "the take holds other messages than were sent: $(cut -d' ' -f2- "$work/heard.txt" | tr '\n' ';')"
slack=$(awk 'BEGIN { print 512 / 44100 + 0.005 }')
paste -d' ' <(cut -d' ' -f1 "$work/sent.txt") <(cut -d' ' -f1 "$work/heard.txt") | awk -v s="$slack" '
  NR > 1 { d = ($2 - heard) - ($1 - sent); if (d < 0) d = -d; if (d > worst) worst = d }
  { sent = $1; heard = $2 }
  END { printf "%f\n", worst; exit !(worst <= s) }' >"$work/worst.txt" ||
  e2e_fail "a message of the take is $(cat "$work/worst.txt") s off its time after the one before (at most $slack)"
e2e_log "pass: the take holds the $(wc -l <"$work/sent.txt") messages sent, each within $(cat "$work/worst.txt") s"

# The take rendered, and played live again.
(cd "$E2E_SOUNDS" && env -u DISPLAY -u JACK_DEFAULT_SERVER "$E2E_PIECE" --render "$work/take.mp4" \
  --midi-file "$work/take.mid" --seed "$seed" --size 320x240) >"$work/render.out" 2>"$work/render.err" ||
  e2e_fail "the take did not render: $(tail -n 2 "$work/render.err")"
e2e_log "render: $(tail -n 1 "$work/render.err")"
e2e_start_program piece "$E2E_SOUNDS" "$E2E_PIECE" --midi-file "$work/take.mid" --record "$work/replayed.wav" --seed "$seed"
e2e_wait_until 30 grep -q '^stream latency: ' "$work/piece.out" || e2e_fail "the replay did not start its stream"
take_seconds=$(e2e_value "$work/take.txt" length)
e2e_wait_until 60 recorded "$work/replayed.wav" "$(awk -v n="$take_seconds" 'BEGIN { print n + 2 }')" ||
  e2e_fail "the replay was not recorded"
e2e_quit 10

for made in take replayed; do
  e2e_check_range "$work/$made.wav"
  "$E2E_PROBE" "$work/$made.wav" levels "$work/played.wav" >"$work/$made-levels.txt" || e2e_fail "levels of $made"
  sed "s/^/  $made against the performance: /" "$work/$made-levels.txt" >&2
  e2e_check "$(e2e_value "$work/$made-levels.txt" compared) >= 3" "$made: only $(e2e_value "$work/$made-levels.txt" compared) seconds to compare"
  e2e_check "$(e2e_value "$work/$made-levels.txt" most_db) <= 1" \
    "$made: the level differs from the performance's by $(e2e_value "$work/$made-levels.txt" most_db) dB"
done
# The chord and the melody's last note, as loud in the render as when played.
for f in 261.63 329.63 392; do
  "$E2E_PROBE" "$work/played.wav" tones onset+0.1 onset+0.45 "$f" >"$work/p$f.txt"
  "$E2E_PROBE" "$work/take.wav" tones onset+0.1 onset+0.45 "$f" >"$work/r$f.txt"
  e2e_check "$(e2e_value "$work/r$f.txt" "tone$f") > 0.7 * $(e2e_value "$work/p$f.txt" "tone$f") && \
    $(e2e_value "$work/r$f.txt" "tone$f") < 1.4 * $(e2e_value "$work/p$f.txt" "tone$f")" "the chord's $f Hz differs"
done
e2e_log "pass: rendered and replayed within $(e2e_value "$work/take-levels.txt" most_db) and" \
  "$(e2e_value "$work/replayed-levels.txt" most_db) dB of the performance, second by second"
