#!/usr/bin/env bash
# The audio thread allocates nothing: arborvance_alloc_check (the piece with
# a heap counter on its audio thread, tests/alloc) is played for about 17 s:
# single notes, a chord of six held until the first tree is done (every
# depth step switches the granular layer of a voice), releases, a short
# flood of every kind of message, the pedal, All Sound Off and a System Reset
# (whose cuts empty the voices' reverbs on the audio thread), and "q". The counter's last report must
# show callbacks that ran, and no allocation or release inside them. With
# "record", the piece records all the while (--record), so the copy into the
# recorder's ring counts too.
#   alloc_check.sh PIECE SENDER PROBE SOUNDS_DIR [record]
source "$(dirname "$0")/lib.sh"
options=()
[ "${5:-}" = record ] && options=(--record "$E2E_WORK/take.wav")
e2e_play_from_keys "${@:1:4}" "${options[@]}"
grep -qx 'alloc counter: counting' "$E2E_WORK/piece.err" || e2e_fail "the counter does not count"

e2e_play_first_tree 40
e2e_send keys 'flood 400 2 7' 'wait 0.5'
for note in 48 55 60 67 72 79 84 91 96; do e2e_send keys "on $note 80" 'wait 0.1'; done
e2e_send keys 'wait 1' 'raw B0 7B 00' 'wait 1'
e2e_send keys 'cc 64 127' 'on 60 90' 'off 60' 'wait 0.5' 'cc 120 0' 'wait 0.5' 'on 67 90' 'wait 0.5' 'raw ff' 'wait 0.5'
# The sender plays each line as it reads it: these last lines take 7.4 s.
sleep 8

# A report written after the last note, then "q".
reports() { grep -c '^audio-thread allocations: ' "$E2E_WORK/piece.err"; }
new_report() { [ "$(reports)" -gt "$seen" ]; }
seen=$(reports)
e2e_wait_until 10 new_report || e2e_fail "no report from the counter"
last=$(grep '^audio-thread allocations: ' "$E2E_WORK/piece.err" | tail -n 1)
e2e_log "$last"
read -r allocations releases callbacks frames < <(awk '{ print $3, $5, $7, $9 }' <<<"$last")

e2e_quit 20

e2e_check "$callbacks >= 200" "the audio callback hardly ran"
e2e_check "$frames >= 200 * 256" "the callbacks rendered too few frames"
e2e_check "$allocations == 0" "the audio thread allocated $allocations times"
e2e_check "$releases == 0" "the audio thread released memory $releases times"
if [ ${#options[@]} -gt 0 ]; then
  grep -Eq "^Recorded [0-9.]+ s \([0-9]+ frames\) to $E2E_WORK/take.wav, 0 frames dropped$" "$E2E_WORK/piece.err" ||
    e2e_fail "the recording was not finished, or dropped frames"
fi
e2e_log "pass: $callbacks callbacks, $frames frames, no allocation on the audio thread"
