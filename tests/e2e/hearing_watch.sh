#!/usr/bin/env bash
# The watch on the piece's own hearing. An unfinished SysEx (F0 01 02 03,
# a dump cut short) makes the MIDI library hold every later byte back;
# then ten notes, each of its own pitch, one every half second. The piece
# says so in one line, opens its input again, and the notes are heard
# again: the first one heard is at most the fifth, so the input was deaf
# for less than 2.5 s from the first note it missed, and none after it is
# lost. Its memory is as it was before the SysEx, and the next note after
# is heard with no second line.
source "$(dirname "$0")/lib.sh"
e2e_play_from_keys "$@"
err=$E2E_WORK/piece.err
line='arborvance: the MIDI input hears nothing from keys:out while it sends: every note released; the input opened again'
witness='ARBORVANCE witness:in'
e2e_wait_until 10 e2e_connected keys:out "$witness" || e2e_fail "the witness does not listen to keys:out"

rss() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$E2E_PID_piece/status"; }
# Ten notes a whole tone apart, from note 50: none is a harmonic of another.
notes=()
for k in 0 1 2 3 4 5 6 7 8 9; do notes+=("on $((50 + 2 * k)) 100" 'wait 0.4' "off $((50 + 2 * k))" 'wait 0.1'); done
freq() { awk -v n="$1" 'BEGIN { printf "%.2f", 440 * 2 ^ ((n - 69) / 12) }'; }
before=$(rss)
e2e_record "$E2E_WORK/out.wav" 8 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_send keys 'wait 0.5' 'raw f0 01 02 03' 'wait 0.3' "${notes[@]}"
e2e_recorded 30
after=$(rss)
grep -qxF "$line" "$err" || e2e_fail "no line about the deaf input"

# The first note heard, by its pitch over its first 0.3 s.
freqs=()
for k in 0 1 2 3 4 5 6 7 8 9; do freqs+=("$(freq $((50 + 2 * k)))"); done
e2e_probe first tones onset+0.05 onset+0.35 "${freqs[@]}"
first=$(awk '$1 ~ /^tone/ { if ($2 > best) { best = $2; k = n + 0 } n++ } END { print k }' "$E2E_WORK/first.txt")
e2e_check "$first <= 4" "the first note heard is note $((first + 1)) of ten: deaf for $(awk -v k="$first" 'BEGIN { print k * 0.5 }') s or more"
# Every note from the first heard on sounds.
for ((k = first; k < 10; k++)); do
  e2e_probe "note$k" tones "onset+$(awk -v i=$((k - first)) 'BEGIN { print i * 0.5 + 0.05 }')" \
    "onset+$(awk -v i=$((k - first)) 'BEGIN { print i * 0.5 + 0.35 }')" "${freqs[k]}"
  e2e_check "$(awk '$1 ~ /^tone/ { print $2 }' "$E2E_WORK/note$k.txt") > 0.001" "note $((k + 1)) was not heard"
done
# The first notes of the run touch the voices' memory (1.3 MB here);
# bytes held back for good would grow it for the whole run.
e2e_check "$after - $before < 2048" "the piece's memory grew from $before kB to $after kB"

e2e_next_note_heard "the next note is not heard"
[ "$(grep -cF 'hears nothing' "$err")" -eq 1 ] || e2e_fail "not one line: $(grep -F 'hears nothing' "$err")"
e2e_quit 20
e2e_log "pass: the first note heard is note $((first + 1)) of ten; memory $before kB before, $after kB after"
