#!/usr/bin/env bash
# The recording analysis on a file of known content: half a second of
# silence, then a 440 Hz sine of amplitude 0.5 on both channels.
#   wav_probe.sh PROBE
source "$(dirname "$0")/lib.sh"
E2E_PROBE=$1
sox -D -n -r 44100 -c 2 -b 16 "$E2E_WORK/tone.wav" synth 1 sine 440 vol 0.5 pad 0.5 0 2>/dev/null ||
  e2e_fail "sox cannot make the test file"
cp "$E2E_WORK/tone.wav" "$E2E_WORK/out.wav"
e2e_probe onset onset
e2e_probe tones tones onset+0.1 onset+0.9 440 220 1000
e2e_probe rms rms 0 0.45
e2e_probe maxdiff maxdiff
# sox's padding rings faintly just before the tone starts.
e2e_check "$(e2e_value "$E2E_WORK/onset.txt" onset_seconds) > 0.49 && $(e2e_value "$E2E_WORK/onset.txt" onset_seconds) <= 0.5" "onset"
e2e_check "$(e2e_value "$E2E_WORK/tones.txt" tone440) > 0.49 && $(e2e_value "$E2E_WORK/tones.txt" tone440) < 0.51" "440 Hz amplitude"
e2e_check "$(e2e_value "$E2E_WORK/tones.txt" tone220) < 0.001" "220 Hz leak"
e2e_check "$(e2e_value "$E2E_WORK/tones.txt" tone1000) < 0.001" "1000 Hz leak"
e2e_check "$(e2e_value "$E2E_WORK/rms.txt" rms0) == 0" "silence before the tone"
e2e_check "$(e2e_value "$E2E_WORK/maxdiff.txt" maxdiff) == 0" "channels differ"

# The match of two recordings of one sound: the tone as float, 441 frames
# later, then a different tone; and whether a header fits its file.
sox "$E2E_WORK/tone.wav" -e floating-point -b 32 "$E2E_WORK/later.wav" pad 0.01 0 2>/dev/null ||
  e2e_fail "sox cannot make the shifted file"
sox -D -n -r 44100 -c 2 -b 16 "$E2E_WORK/other.wav" synth 1 sine 445 vol 0.5 pad 0.5 0 2>/dev/null ||
  e2e_fail "sox cannot make the other tone"
"$E2E_PROBE" "$E2E_WORK/tone.wav" match "$E2E_WORK/later.wav" >"$E2E_WORK/match.txt" || e2e_fail "match"
"$E2E_PROBE" "$E2E_WORK/tone.wav" match "$E2E_WORK/other.wav" >"$E2E_WORK/nomatch.txt" || e2e_fail "match"
e2e_check "$(e2e_value "$E2E_WORK/match.txt" offset) == 441" "match offset"
e2e_check "$(e2e_value "$E2E_WORK/match.txt" matchshare) == 1" "the same sound does not match"
e2e_check "$(e2e_value "$E2E_WORK/match.txt" coverage) == 1" "match coverage"
e2e_check "$(e2e_value "$E2E_WORK/nomatch.txt" matchshare) < 0.2" "another tone matches"
head -c -100 "$E2E_WORK/tone.wav" >"$E2E_WORK/cut.wav"
"$E2E_PROBE" "$E2E_WORK/tone.wav" complete >"$E2E_WORK/complete.txt" || e2e_fail "complete"
"$E2E_PROBE" "$E2E_WORK/cut.wav" complete >"$E2E_WORK/cut.txt" || e2e_fail "complete"
e2e_check "$(e2e_value "$E2E_WORK/complete.txt" complete) == 1" "a whole file is taken for cut"
e2e_check "$(e2e_value "$E2E_WORK/cut.txt" complete) == 0" "a cut file is taken for whole"

# Levels second by second: the tone against itself 10 ms later (the same
# levels), and against the tone at half its amplitude (6 dB apart).
sox -D "$E2E_WORK/tone.wav" "$E2E_WORK/half.wav" vol 0.5 2>/dev/null || e2e_fail "sox cannot make the quieter tone"
"$E2E_PROBE" "$E2E_WORK/tone.wav" levels "$E2E_WORK/later.wav" >"$E2E_WORK/levels.txt" || e2e_fail "levels"
"$E2E_PROBE" "$E2E_WORK/tone.wav" levels "$E2E_WORK/half.wav" >"$E2E_WORK/halflevels.txt" || e2e_fail "levels"
e2e_check "$(e2e_value "$E2E_WORK/levels.txt" compared) == 1" "the tone's whole second is not compared"
e2e_check "$(e2e_value "$E2E_WORK/levels.txt" most_db) < 0.01" "the same sound differs in level"
e2e_check "$(e2e_value "$E2E_WORK/halflevels.txt" most_db) > 6 && $(e2e_value "$E2E_WORK/halflevels.txt" most_db) < 6.1" \
  "half the amplitude is not 6 dB less"
