#!/usr/bin/env bash
# A note-on of MIDI channel 5: silence by default (channel 1 only), heard
# with --channel all. With --channel all a note is its channel and its
# number: a note-off of 60 on channel 10 leaves channel 1's 60 sounding.
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out

# play_channel_five NAME: records the piece while note 69 comes on channel 5.
play_channel_five() {
  e2e_record "$E2E_WORK/out.wav" 3 "$E2E_OUT_L" "$E2E_OUT_R"
  e2e_send keys 'wait 0.5' 'raw 94 45 64' 'wait 1.5' 'raw 84 45 00'
  e2e_recorded 30
  e2e_probe "$1" rms 0 end
}

e2e_start_piece keys:out
play_channel_five default
e2e_check "$(e2e_value "$E2E_WORK/default.txt" rms0) == 0" "a channel-5 note sounds without --channel"
e2e_quit 20

e2e_start_piece keys:out --channel all
play_channel_five all
e2e_probe tones tones onset+0.3 onset+1.2 440 110
e2e_check "$(e2e_value "$E2E_WORK/tones.txt" tone440) > 0.001" "the channel-5 note is not heard with --channel all"

# All Sound Off on channel 5 cuts that note's tail: the next recording
# starts in silence. Then 60 on channel 1, and 60 on channel 10 struck and
# released.
e2e_send keys 'raw b4 78 00'
e2e_record "$E2E_WORK/out.wav" 5 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_send keys 'wait 0.3' 'raw 90 3c 64' 'wait 0.7' 'raw 99 3c 64' 'wait 0.5' 'raw 89 3c 00' 'wait 2.5' 'raw 80 3c 00'
e2e_recorded 30
e2e_probe drums_onset onset
e2e_check "$(e2e_value "$E2E_WORK/drums_onset.txt" onset_seconds) >= 0.25" "the recording did not start in silence"
e2e_probe alone tones onset+0.3 onset+0.7 261.63
e2e_probe after tones onset+2.9 onset+3.7 261.63
alone=$(e2e_value "$E2E_WORK/alone.txt" tone261.63)
after=$(e2e_value "$E2E_WORK/after.txt" tone261.63)
e2e_check "$alone > 0.001" "channel 1's note 60 is not heard"
# Held on, the note's tone through the reverb measures about 0.7 of its
# first level there; released with channel 10's, under 0.05.
e2e_check "$after >= 0.3 * $alone" "a note-off on channel 10 released channel 1's note: $after after, $alone before"
e2e_log "pass: channel 5 silent by default, rms $(e2e_value "$E2E_WORK/all.txt" rms0) with --channel all;" \
  "channel 1's 60 at $alone, $after after channel 10's 60 went"
