#!/usr/bin/env bash
# One note through the whole piece: silence before it, its three tones on
# both channels alike, and the fall after its release. Also the stream's
# start-up lines.
source "$(dirname "$0")/lib.sh"
e2e_play_from_keys "$@"

grep -q '^Buffer size defined by RtAudio: 512$' "$E2E_WORK/piece.err" ||
  e2e_fail "no buffer size line on standard error"
grep -Eq '^stream latency: [0-9]+ frames$' "$E2E_WORK/piece.out" ||
  e2e_fail "no latency line on standard output"

# Silence first, then note 69 at velocity 64 held for 2 s, then 3 s after
# the release. Where these land in the recording is found from the onset.
e2e_record "$E2E_WORK/out.wav" 7 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_send keys 'wait 1' 'on 69 64' 'wait 2' 'off 69'
e2e_recorded 30

e2e_probe info info
e2e_probe onset onset
onset=$(e2e_value "$E2E_WORK/onset.txt" onset_seconds)
e2e_check "$onset >= 0.5" "no silence of half a second before the note"
e2e_check "$onset <= 5" "the note did not sound in time"

e2e_probe held tones onset+0.3 onset+1.5 440 110 220 330 550 880
e2e_probe heldrms rms onset+0.3 onset+1.5
e2e_probe tail rms end-1 end
e2e_probe maxdiff maxdiff

t440=$(e2e_value "$E2E_WORK/held.txt" tone440)
t110=$(e2e_value "$E2E_WORK/held.txt" tone110)
t220=$(e2e_value "$E2E_WORK/held.txt" tone220)
off=$(awk '$1 ~ /^tone(330|550|880)$/ && $2 > m { m = $2 } END { print m + 0 }' "$E2E_WORK/held.txt")
# Held, the tones measure about 0.023 (440 Hz), 0.051 (110 Hz) and 0.004
# (220 Hz, the one-harmonic sawtooth); a late buffer now and then on a busy
# machine costs some of that, so the bound leaves room.
for t in $t440 $t110 $t220; do
  e2e_check "$t > 0.001" "a tone of the note is missing"
  e2e_check "$t > 10 * $off" "a tone does not stand out of the spectrum"
done
held=$(e2e_value "$E2E_WORK/heldrms.txt" rms0)
tail=$(e2e_value "$E2E_WORK/tail.txt" rms0)
e2e_check "$tail < 0.3 * $held" "the level did not fall after the release"
# When the server's cycle passes before the piece has filled both ports (a
# busy machine, no real-time priority), that one buffer differs in the
# recording; the piece itself always writes the same to both.
e2e_check "$(e2e_value "$E2E_WORK/maxdiff.txt" diffshare) < 0.02" "left and right differ"
e2e_log "pass: onset ${onset}s, tones 440 $t440, 110 $t110, 220 $t220, held rms $held, tail rms $tail"

# A note struck and let go at once (both messages in one period, as a drum
# pad's shortest hit sends them) sounds for that period instead of not at all.
e2e_record "$E2E_WORK/out.wav" 3 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_send keys 'wait 0.5' 'on 69 127' 'off 69'
e2e_recorded 30
e2e_probe short peaks 0 end 0.05 440
short=$(e2e_value "$E2E_WORK/short.txt" peak440)
e2e_check "$short > 0.0005" "a note let go at once made no sound: $short"
e2e_log "pass: a note let go at once sounds, 440 Hz at $short"
