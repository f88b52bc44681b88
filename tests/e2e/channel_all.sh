#!/usr/bin/env bash
# A note-on of MIDI channel 5: silence by default (channel 1 only), heard
# with --channel all.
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
e2e_log "pass: channel 5 silent by default, rms $(e2e_value "$E2E_WORK/all.txt" rms0) with --channel all"
