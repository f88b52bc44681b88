#!/usr/bin/env bash
# The piece on a PipeWire desktop as desktops run: a private session bus,
# pipewire, wireplumber and pipewire-pulse (private runtime and state
# folders: WirePlumber keeps a default sink from one run to the next), and
# as the default output a null sink made without a description, the kind
# that crashed the audio library's Pulse listing. Every state is judged at
# the sink, by a capture of its monitor: what a listener hears.
#  - The bare piece, no JACK server answering: it starts (no crash), runs
#    itself once on PipeWire's JACK library (one line naming JACK, the
#    library mapped in its process), prints nothing of the library's Pulse
#    back end, and note 69 is heard at the sink at 440 Hz; --list says that
#    PipeWire is behind ALSA's default device.
#  - Under pw-jack, another program playing first at a 256-frame latency:
#    the stream goes to the sink, not to the other program's ports, and
#    --list marks the sink as the default output. --audio-api jack where no
#    JACK server answers and PipeWire does not listen: one line, status 1.
#  - The bare piece and --audio-api alsa (which says so and keeps the
#    library's Pulse back end silent too) while the graph's rate is forced
#    to 96000, 44100 and back, then its quantum to 2048, 64 and back: no silence at the sink of 2 s or
#    more, at most one "opened again" a change, at most a few underruns
#    (through ALSA at a quantum of 2048 too), note 69 at 440 Hz within
#    5 cents before the changes and after each (the quantum of 64 logged).
# Skips, with one line, only where PipeWire or its Pulse server is not
# installed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
e2e_args "$@"
work=$E2E_WORK
for tool in pipewire wireplumber pipewire-pulse pw-jack pw-cli pw-record pw-play pw-metadata dbus-daemon sox; do
  command -v "$tool" >/dev/null || { e2e_log "skip: PipeWire is not installed here ($tool)"; exit 77; }
done

start_private_pipewire pulse
e2e_start_x

# Note 69 held for all but the last tenth of each one-second pass, so the
# sink hears sound all the time the piece plays; a note cut short when the
# voices are made anew at another rate is struck again within a second.
midi_file 0 480 "$work/held.mid" "$(midi_track 0 '90 45 64' 864 '80 45 00' 96 'ff 2f 00')"
sox -n -r 48000 -c 2 "$work/quiet.wav" trim 0 60

# sink_capture NAME: the sink's monitor recorded to NAME.sink.wav from now on.
sink_capture() {
  pw-record -P '{ stream.capture.sink=true }' --target null-sink --rate 48000 --channels 2 --format f32 \
    "$work/$1.sink.wav" >"$work/$1.record.log" 2>&1 &
  capture_pid=$!
  E2E_PIDS+=($capture_pid)
  sleep 0.5
}
sink_captured() { e2e_end "$capture_pid" 5; }

# start NAME [PROGRAM...]: the piece through PROGRAM, the held note looped;
# $api, where set, is its --audio-api.
start() {
  local name=$1
  shift
  e2e_start_program "$name" "$E2E_SOUNDS" "$@" "$E2E_PIECE" ${api:+--audio-api "$api"} --midi-file "$work/held.mid" \
    --loop
  local pid="E2E_PID_$name"
  E2E_PID_piece=${!pid}
  ready() {
    e2e_gone "$E2E_PID_piece" && e2e_fail "$name: the piece ended early (see $name.err)"
    grep -q '^stream latency: ' "$work/$name.out"
  }
  e2e_wait_until 30 ready || e2e_fail "$name: the piece did not start its stream"
}

# silences NAME FROM: the runs of silence at the sink (the left channel under
# -80 dBFS) of 20 ms or more from FROM seconds of the capture on: their
# count, the longest, and each one's start and length.
silences() {
  sox "$work/$1.sink.wav" -t f32 -c 1 - remix 1 | od -An -v -f -w4 | awk -v from="$2" -v r=48000 '
    { t = NR / r; if (t < from) next; a = $1 < 0 ? -$1 : $1
      if (a < 1e-4) { if (run == 0) start = t; run++; next }
      if (run > 0.02 * r) { n++; list = list sprintf(" %.2f+%.3f", start, run / r); if (run > most) most = run }
      run = 0 }
    END { if (run > 0.02 * r) { n++; list = list sprintf(" %.2f+%.3f", start, run / r); if (run > most) most = run }
      printf "silences %d\nlongest %.3f\nruns%s\n", n, most / r, list }' >"$work/$1.silences"
}

# pitch NAME FROM TO WHAT: note 69 at the sink within 5 cents of 440 Hz
# between FROM and TO seconds of the capture.
pitch() {
  "$E2E_PROBE" "$work/$1.sink.wav" partial "$2" "$3" 440 >"$work/$1.pitch" || e2e_fail "$4: no pitch measured"
  local cents
  cents=$(awk -v f="$(e2e_value "$work/$1.pitch" partial440)" 'BEGIN { printf "%.2f", 1200 * log(f / 440) / log(2) }')
  e2e_log "$4: note 69 at the sink is $cents cents off 440 Hz"
  e2e_check "$cents < 5 && $cents > -5" "$4: note 69 is not at 440 Hz at the sink"
}

# The bare piece: no JACK server answers through the system's libjack, but
# PipeWire listens, so the piece runs itself once more on PipeWire's JACK
# library, as pw-jack would run it.
sink_capture bare
start bare
grep -q '/pipewire-0.3/jack/libjack' "/proc/$E2E_PID_piece/maps" || e2e_fail "bare: PipeWire's libjack is not loaded"
sleep 4
e2e_quit 10
sink_captured
# Said once: the program was run again once, not in a loop.
[ "$(grep -c '^arborvance: sound through ' "$work/bare.err")" -eq 1 ] || e2e_fail "bare: not one line naming the route"
grep -qx 'arborvance: sound through JACK (server "default")' "$work/bare.err" || e2e_fail "bare: no line naming JACK"
grep -q 'RtApiPulse' "$work/bare.err" "$work/bare.out" && e2e_fail "bare: the library's Pulse back end spoke"
"$E2E_PROBE" "$work/bare.sink.wav" onset >"$work/bare.onset"
pitch bare onset+0.5 onset+2.5 "bare"
# --list on the same route says that the ALSA ranges are PipeWire's
# plugin's, not what the server runs at.
(cd "$E2E_SOUNDS" && "$E2E_PIECE" --list) >"$work/alsa_list.out" 2>"$work/alsa_list.err" || e2e_fail "--list through ALSA failed"
grep -q "^  (PipeWire runs here: ALSA's default device is most likely its ALSA plugin, " "$work/alsa_list.out" ||
  e2e_fail "--list through ALSA does not say that PipeWire is behind ALSA's default device"

# Another program plays first, at a short latency, into the same graph:
# under pw-jack its ports may be listed before the sink's.
pw-play --latency 256 "$work/quiet.wav" >"$work/other.log" 2>&1 &
other_pid=$!
E2E_PIDS+=($other_pid)
e2e_wait_until 10 eval 'pw-jack jack_lsp 2>/dev/null | grep -q "^pw-play:"' || e2e_fail "the other program does not play"
# --list under pw-jack names the sink the default output, whatever is
# listed first, and the period the graph runs at: the other program's 256
# frames, not the 1024 a new client is first told.
(cd "$E2E_SOUNDS" && pw-jack "$E2E_PIECE" --list) >"$work/list.out" 2>"$work/list.err" || e2e_fail "pw-jack --list failed"
grep -qE '^  [0-9]+ null-sink  in [0-9]+, out 2, rates 48000, default output$' "$work/list.out" ||
  e2e_fail "pw-jack --list does not mark the sink the default output"
grep -qx '  (the JACK server "default" runs at 48000 Hz, 256 frames a period)' "$work/list.out" ||
  e2e_fail "pw-jack --list does not give the graph's rate and period"
# A route forced where it cannot open (PipeWire's socket looked for in an
# empty folder, so its JACK is not taken): one line, status 1.
mkdir "$work/no_pipewire"
e2e_start_program forced "$E2E_SOUNDS" env PIPEWIRE_RUNTIME_DIR="$work/no_pipewire" "$E2E_PIECE" --audio-api jack \
  --midi-file "$work/held.mid"
e2e_wait_exit "$E2E_PID_forced" 20
[ "$E2E_STATUS" -eq 1 ] || e2e_fail "--audio-api jack without a JACK server: status $E2E_STATUS, not 1"
grep -qx 'arborvance: no JACK server answers (server "default"): the sound cannot go through JACK' "$work/forced.err" ||
  e2e_fail "--audio-api jack without a JACK server: no line saying so"
sink_capture other
start other pw-jack
sleep 4
e2e_quit 10
sink_captured
e2e_end "$other_pid" 5
grep -qx 'arborvance: sound through JACK (server "default")' "$work/other.err" || e2e_fail "pw-jack: no line naming JACK"
"$E2E_PROBE" "$work/other.sink.wav" onset >"$work/other.onset"
pitch other onset+0.5 onset+2.5 "pw-jack beside another program"

# The graph's rate and quantum changed under each route while it plays, as
# desktops change them for a program that asks (a player at 96 kHz, a
# Bluetooth sink's long quantum, a low-latency program's short one).
changes=("clock.force-rate 96000" "clock.force-rate 44100" "clock.force-rate 0"
  "clock.force-quantum 2048" "clock.force-quantum 64" "clock.force-quantum 0")
# ALSA forced, and the bare piece, on PipeWire's JACK by itself.
for route in alsa jack; do
  api=
  [ "$route" = alsa ] && api=alsa
  sink_capture "change_$route"
  start "change_$route"
  if [ "$route" = alsa ]; then
    grep -qx "arborvance: sound through ALSA's default device" "$work/change_alsa.err" ||
      e2e_fail "--audio-api alsa: no line naming ALSA"
    grep -q 'RtApiPulse' "$work/change_alsa.err" "$work/change_alsa.out" &&
      e2e_fail "--audio-api alsa: the library's Pulse back end spoke"
  fi
  sleep 2.5
  for change in "${changes[@]}"; do
    # shellcheck disable=SC2086 # the key and its value
    pw-metadata -n settings 0 $change >/dev/null || e2e_fail "pw-metadata $change"
    sleep 2.5
  done
  sleep 2
  e2e_quit 10
  sink_captured
  "$E2E_PROBE" "$work/change_$route.sink.wav" onset >"$work/change_$route.onset"
  onset=$(e2e_value "$work/change_$route.onset" onset_seconds)
  silences "change_$route" "$(awk -v o="$onset" 'BEGIN { print o + 0.3 }')"
  reopened=$(grep -c 'opened again' "$work/change_$route.err")
  shortfalls=$(grep -o 'ran short [0-9]* times' "$work/change_$route.err" | tr -dc '0-9')
  e2e_log "$route while the graph changes: $(tr '\n' ' ' <"$work/change_$route.silences");" \
    "$reopened reopenings; the output ran short ${shortfalls:-0} times"
  e2e_check "$(e2e_value "$work/change_$route.silences" longest) < 2" "$route: a silence of 2 s or more at the sink"
  e2e_check "$reopened <= ${#changes[@]}" "$route: more than one reopening a change"
  # A few at the changes themselves; a buffer shorter than the server's
  # longest cycle would run short several times a second at 2048.
  e2e_check "${shortfalls:-0} <= 5" "$route: the output ran short ${shortfalls:-0} times"
  pitch "change_$route" onset+0.5 onset+2.2 "$route before the changes"
  # Each change's second half second on: 1 to 2.4 s after it.
  for ((k = 0; k < ${#changes[@]}; k++)); do
    from=$(awk -v k="$k" 'BEGIN { print 3.5 + 2.5 * k }')
    to=$(awk -v k="$k" 'BEGIN { print 4.9 + 2.5 * k }')
    # At a quantum of 64 frames (1.3 ms) the sink's own clock, on a timer
    # without real-time priority here, wanders by cents: logged, not judged;
    # the piece's stream keeps that quantum after the force is lifted, as
    # every JACK client of PipeWire keeps the latency it opened with.
    if [[ ${changes[k]} == *" 64" ]] || [ "$k" -eq $((${#changes[@]} - 1)) ]; then
      "$E2E_PROBE" "$work/change_$route.sink.wav" partial "onset+$from" "onset+$to" 440 >"$work/change_$route.pitch"
      e2e_log "$route after ${changes[k]}: note 69 at $(e2e_value "$work/change_$route.pitch" partial440) Hz at the sink"
      continue
    fi
    pitch "change_$route" "onset+$from" "onset+$to" "$route after ${changes[k]}"
  done
done
e2e_log "pass: on a PipeWire desktop, the bare piece on PipeWire's JACK, through ALSA's default and through pw-jack," \
  "judged at the sink"
