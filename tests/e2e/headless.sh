#!/usr/bin/env bash
# The newcomer's path with no screen and no sound card: ./play --headless
# records the demo performer playing the piece. Checks that the recording
# carries the demo's tones, that the bark on the pictures grows, and that
# the piece reports its finished trees in order.
#   headless.sh REPO_ROOT BUILD_DIR WAV_PROBE
# A private /dev/shm for the JACK server, as every end-to-end script has.
source "$(dirname "$0")/lib.sh"
root=$1 build=$2 probe=$3
work=$E2E_WORK
# The run's sound and pictures stay in the build folder, to be looked at.
out=$build/e2e-headless
fail() { echo "headless: FAIL: $*" >&2; tail -n 20 "$out/arborvance.err" >&2 2>/dev/null; exit 1; }

ARBOR_BUILD=$build ARBOR_HEADLESS_SECONDS=${ARBOR_HEADLESS_SECONDS:-40} \
  bash "$root/scripts/headless.sh" "$out" 2>"$work/headless.log" ||
  { cat "$work/headless.log" >&2; fail "the headless run failed"; }
grep -q "contact sheet: $out/contact-sheet.png" "$work/headless.log" || fail "no word of the contact sheet"
grep -q "the piece ended with status 1$" "$work/headless.log" || fail "\"q\" did not end the piece with status 1"
[ -s "$out/contact-sheet.png" ] || fail "no contact sheet"

# Sound: finite and within full scale all through, not silent, the same on
# both channels, and the demo's opening line (D, F, A, B flat) well above
# the notes it never plays (E flat, F sharp), each at its loudest over
# 0.7 s, the length of one note of that line.
E2E_PROBE=$probe
e2e_check_range "$out/arborvance.wav"
"$probe" "$out/arborvance.wav" rms 0 end >"$work/rms.txt" || fail "unreadable recording"
"$probe" "$out/arborvance.wav" peaks 0 15 0.7 293.66 349.23 466.16 311.13 369.99 >"$work/tones.txt"
"$probe" "$out/arborvance.wav" maxdiff >"$work/diff.txt"
sed 's/^/  /' "$work/rms.txt" "$work/tones.txt" "$work/diff.txt" >&2
v() { awk -v k="$2" '$1 == k { print $2 }' "$1"; }
awk -v r="$(v "$work/rms.txt" rms0)" 'BEGIN { exit !(r > 0.01) }' || fail "the recording is silent"
# The piece writes both channels alike; a cycle JACK passes on before the
# piece has filled both ports, on a loaded machine, may leave a few apart.
awk -v d="$(v "$work/diff.txt" diffshare)" 'BEGIN { exit !(d <= 0.02) }' || fail "left and right differ"
awk -v d="$(v "$work/tones.txt" peak293.66)" -v f="$(v "$work/tones.txt" peak349.23)" \
  -v b="$(v "$work/tones.txt" peak466.16)" -v e="$(v "$work/tones.txt" peak311.13)" \
  -v s="$(v "$work/tones.txt" peak369.99)" \
  'BEGIN { off = (e > s ? e : s); exit !(d > 5 * off && f > 5 * off && b > 5 * off) }' ||
  fail "the demo's tones are not in the recording"

# Pictures: bark-coloured pixels, few at first, many later. The camera glides
# back each time a tree is done, so the bark shrinks for a moment there;
# between those moments it grows picture after picture.
bark() {
  convert "$1" -fuzz 12% -fill red -opaque "rgb(77,51,0)" -fill black +opaque red \
    -format "%[fx:int(mean.r*w*h+0.5)]" info:
}
frames=("$out"/frames/frame-*.png)
[ ${#frames[@]} -ge 20 ] || fail "only ${#frames[@]} pictures"
counts=()
for f in "${frames[@]}"; do counts+=("$(bark "$f")"); done
first=${counts[1]} middle=${counts[$((${#counts[@]} / 2))]} last=${counts[-1]}
rises=0 falls=0
for ((i = 1; i < ${#counts[@]}; i++)); do
  ((counts[i] > counts[i - 1])) && rises=$((rises + 1))
  ((counts[i] < counts[i - 1])) && falls=$((falls + 1))
done
echo "  bark pixels: ${counts[*]} ($rises rises, $falls falls)" >&2
((first < middle && first < last)) || fail "the bark does not grow ($first, $middle, $last)"
((rises >= 2 * falls)) || fail "the bark shrinks about as often as it grows ($rises rises, $falls falls)"

# The piece names each finished tree, in order, from 0.
mapfile -t done < <(grep -xE '[0-9]+' "$out/arborvance.err")
echo "  finished trees: ${done[*]:-none}" >&2
[ ${#done[@]} -ge 2 ] || fail "fewer than two trees finished"
for i in "${!done[@]}"; do [ "${done[i]}" = "$i" ] || fail "tree ${done[i]} finished in place $i"; done
echo "headless: ok" >&2
