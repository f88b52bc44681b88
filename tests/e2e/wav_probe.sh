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
