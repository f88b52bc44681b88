#!/usr/bin/env bash
# The piece on private JACK servers at 44100, 48000 and 96000 Hz, playing a
# MIDI file: note 69 held 2 s, then a chord of three held 3 s. At every
# rate it plays at the server's rate (one line says so where that is not
# the 44100 Hz asked for), its own recording and JACK's carry that rate,
# the note's partials (110, 220 and 440 Hz) are within a cent of their
# pitch, the chord's third-octave bands within 2 dB of the 44100 Hz run,
# and its fall by 40 dB after the note-offs within a tenth of that run's.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
e2e_args "$@"
work=$E2E_WORK

# 480 ticks a quarter at 120 a minute: 960 ticks a second.
midi_file 0 480 "$work/song.mid" "$(midi_track 960 '90 45 64' 1920 '80 45 00' \
  960 '90 3c 64' 0 '40 64' 0 '43 64' 2880 '80 3c 00' 0 '40 00' 0 '43 00' 2880 'ff 2f 00')"
e2e_start_x

cents() { awk -v f="$1" -v n="$2" 'BEGIN { printf "%.4f", 1200 * log(f / n) / log(2) }'; }

for rate in 44100 48000 96000; do
  E2E_JACK_RATE=$rate e2e_start_jack
  e2e_start_program piece "$E2E_SOUNDS" env ARBORVANCE_MIDI_FILE_DELAY=1 "$E2E_PIECE" \
    --midi-file "$work/song.mid" --record "$work/piece_$rate.wav"
  ready() {
    e2e_gone "$E2E_PID_piece" && e2e_fail "$rate Hz: the piece ended early"
    grep -q '^stream latency: ' "$work/piece.out" && e2e_has_port "$E2E_OUT_L" && e2e_has_port "$E2E_OUT_R"
  }
  e2e_wait_until 30 ready || e2e_fail "$rate Hz: the piece did not start its stream"
  line="arborvance: the sound server runs at $rate Hz: playing at $rate Hz"
  if [ "$rate" -eq 44100 ]; then
    grep -q 'the sound server runs at' "$work/piece.err" && e2e_fail "44100 Hz: a line about the rate"
  else
    [ "$(grep -cxF "$line" "$work/piece.err")" -eq 1 ] || e2e_fail "$rate Hz: not one line '$line'"
  fi
  e2e_record "$work/jack_$rate.wav" 12 "$E2E_OUT_L" "$E2E_OUT_R"
  e2e_recorded 40
  e2e_quit 10
  e2e_check_range "$work/piece_$rate.wav"
  for who in piece jack; do
    "$E2E_PROBE" "$work/${who}_$rate.wav" info >"$work/${who}_$rate.info"
    [ "$(e2e_value "$work/${who}_$rate.info" rate)" = "$rate" ] ||
      e2e_fail "$rate Hz: the $who's recording is at $(e2e_value "$work/${who}_$rate.info" rate) Hz"
  done

  # Measured on the piece's own recording, which holds every buffer it made
  # whatever a busy machine does to the server's timing.
  wav=$work/piece_$rate.wav
  "$E2E_PROBE" "$wav" onset >"$work/onset_$rate.txt"
  for partial in 110 220 440; do
    "$E2E_PROBE" "$wav" partial onset+0.3 onset+1.9 "$partial" >"$work/partial_${rate}_$partial.txt"
    off=$(cents "$(e2e_value "$work/partial_${rate}_$partial.txt" "partial$partial")" "$partial")
    e2e_log "$rate Hz: the note's $partial Hz partial is $off cents off"
    e2e_check "$off < 1 && $off > -1" "$rate Hz: the $partial Hz partial is more than a cent off"
  done
  "$E2E_PROBE" "$wav" bands onset+3.3 onset+5.9 >"$work/bands_$rate.txt"
  "$E2E_PROBE" "$wav" fall onset+6.02 0.05 40 >"$work/fall_$rate.txt"
  e2e_log "$rate Hz: the chord falls 40 dB in $(e2e_value "$work/fall_$rate.txt" fall_seconds) s"
  e2e_stop_jack
done

reference=$(e2e_value "$work/fall_44100.txt" fall_seconds)
e2e_check "$reference > 0.5" "44100 Hz: the chord's fall was not measured"
for rate in 48000 96000; do
  fall=$(e2e_value "$work/fall_$rate.txt" fall_seconds)
  e2e_check "$fall > 0.9 * $reference && $fall < 1.1 * $reference" \
    "$rate Hz: the chord's fall ($fall s) is not within a tenth of 44100 Hz's ($reference s)"
  # Bands the chord fills (within 40 dB of its loudest) are compared.
  loudest=$(awk '{ if (NR == 1 || $2 > m) m = $2 } END { print m }' "$work/bands_44100.txt")
  join "$work/bands_44100.txt" "$work/bands_$rate.txt" | awk -v top="$loudest" -v rate="$rate" '
    $2 > top - 40 { d = $3 - $2; if (d > 2 || d < -2) { printf "%s Hz: %s off by %.2f dB\n", rate, $1, d; bad = 1 } }
    END { exit bad }' >&2 || e2e_fail "$rate Hz: a third-octave band of the chord is not within 2 dB of 44100 Hz's"
done
e2e_log "pass: played at 44100, 48000 and 96000 Hz alike"
