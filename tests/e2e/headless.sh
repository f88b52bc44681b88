#!/usr/bin/env bash
# The newcomer's path with no screen and no sound card: ./play --headless
# records the demo performer playing the piece. Checks that the recording
# carries the demo's tones, that the bark on the pictures grows, that the
# piece reports its finished trees in order, and that the film lasts the
# run with a picture and a sound stream and ends on grown bark. Then a
# MIDI file written here is rendered to a film of its length and the tail.
#   headless.sh REPO_ROOT BUILD_DIR WAV_PROBE
# A private /dev/shm for the JACK server, as every end-to-end script has.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
root=$1 build=$2 probe=$3
work=$E2E_WORK
fail() { echo "headless: FAIL: $*" >&2; tail -n 20 "$out/arborvance.err" >&2 2>/dev/null; exit 1; }

# The README's own headless command, as a newcomer types it, from the
# repository's top, with a home folder of its own inside the build folder,
# so the run's sound and pictures stay there to be looked at.
headless=$(sed -n 's/^    \(\.\/play --headless [^ ]*\)$/\1/p' "$root/README.md" | head -n 1)
[ -n "$headless" ] || fail "the README shows no headless command"
home=$build/e2e-home
mkdir -p "$home"
folder=${headless#./play --headless }
out=${folder/#\~/$home}
seconds=${ARBOR_HEADLESS_SECONDS:-40}
(cd "$root" && export HOME=$home ARBOR_BUILD=$build ARBOR_HEADLESS_SECONDS=$seconds && eval "$headless") \
  2>"$work/headless.log" || { cat "$work/headless.log" >&2; fail "'$headless' failed"; }
grep -q "contact sheet: $out/contact-sheet.png" "$work/headless.log" || fail "no word of the contact sheet"
grep -qF 'the piece ended as asked, on "q" (status 1)' "$work/headless.log" ||
  fail "\"q\" did not end the piece with status 1"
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

# The film: the run's length within a second, in the container and in each
# of its two streams, one of pictures and one of sound.
film_facts() {
  ffprobe -v error -show_entries format=duration:stream=codec_type,duration -of compact=p=0:nk=1 "$1"
}
check_film() {
  local film=$1 expected=$2 facts
  [ -s "$film" ] || fail "no film $film"
  facts=$(film_facts "$film") || fail "ffprobe cannot read $film"
  echo "  film $(basename "$(dirname "$film")"): $(tr '\n' ' ' <<<"$facts")" >&2
  [ "$(grep -c '^video|' <<<"$facts")" -eq 1 ] || fail "the film has no single picture stream"
  [ "$(grep -c '^audio|' <<<"$facts")" -eq 1 ] || fail "the film has no single sound stream"
  awk -F'|' -v e="$expected" '{ d = $NF - e; if (d < -1 || d > 1) bad = 1 } END { exit bad }' <<<"$facts" ||
    fail "the film does not last $expected s within a second"
}
check_film "$out/arborvance.mp4" "$seconds"
ffmpeg -nostdin -loglevel error -y -sseof -1 -i "$out/arborvance.mp4" -update 1 "$work/last.png" ||
  fail "no last picture in the film"
film_bark=$(bark "$work/last.png")
echo "  bark pixels in the film's last picture: $film_bark" >&2
((film_bark > first && 2 * film_bark >= last)) ||
  fail "the film's last picture shows little bark ($film_bark; pictures: first $first, last $last)"

# A MIDI file of one chord held for 4 s: a film rendered, not filmed, of
# the file and the tail, its sound from the chord on.
midi_file 0 480 "$work/chord.mid" "$(midi_track 0 '90 3c 5a' 0 '40 5a' 0 '43 5a' \
  3840 '80 3c 00' 0 '40 00' 0 '43 00' 0 'ff 2f 00')"
midi_out=$build/e2e-headless-midi
ARBOR_BUILD=$build bash "$root/scripts/headless.sh" "$midi_out" --midi-file "$work/chord.mid" \
  2>"$work/headless-midi.log" || { cat "$work/headless-midi.log" >&2; fail "the headless run of a MIDI file failed"; }
grep -qx 'MIDI file: 6 messages, 4.000 s' "$midi_out/arborvance.err" || fail "the piece did not play the file"
film_seconds=$(sed -n 's/.*film: .*(\([0-9]*\) s, .*rendered)$/\1/p' "$work/headless-midi.log")
[ "$film_seconds" = 10 ] || fail "a film of $film_seconds s for a 4 s file and a tail of 6 s"
check_film "$midi_out/arborvance.mp4" 10
[ "$(ls "$midi_out"/frames/frame-*.png | wc -l)" -ge 9 ] || fail "fewer than 9 pictures of a 10 s film"
[ -s "$midi_out/contact-sheet.png" ] || fail "no contact sheet of the rendered film"
"$probe" "$midi_out/arborvance.wav" onset >"$work/midi-onset.txt" || fail "unreadable recording of the file"
awk -v o="$(v "$work/midi-onset.txt" onset_seconds)" 'BEGIN { exit !(o >= 0 && o < 0.05) }' ||
  fail "the sound does not start with the file's chord"
echo "headless: ok" >&2
