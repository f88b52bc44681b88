#!/usr/bin/env bash
# Broken files, a missing MIDI source and hostile MIDI bytes, each through
# the whole piece. Every case runs the piece in a scratch copy of the stage
# folder with one thing broken and checks that it ends with the status the
# design gives and one clear line, the last on its stream and not repeated,
# and never with a signal or a sanitizer's report. A sound file it refuses
# costs it at most twice the time of a start-up that reads them all (an
# ordinary one costs much less). Run-length packets
# that overrun the image are clipped: there the piece plays, shows its
# window and quits on "q". The MIDI cases play their bytes from a quiet
# source with the output recorded: it never leaves full scale, and once
# their notes are released it dies away as a release does.
#   bad_input.sh PIECE SENDER PROBE SOUNDS_DIR
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
STAGE=$(dirname "$E2E_SOUNDS")
e2e_start_jack
e2e_start_x

# --- Breakers: each runs in the scratch sounds folder.

# noise BYTES [SEED]: the same bytes on every run (Park-Miller steps, exact
# in any awk's doubles), on standard output.
noise() {
  LC_ALL=C awk -v n="$1" -v x="${2:-4242}" \
    'BEGIN { for (i = 0; i < n; i++) { x = (x * 16807) % 2147483647; printf "%c", x % 256 } }'
}
# riff_noise BYTES: a RIFF/WAVE header, then noise.
riff_noise() { printf 'RIFF\x00\x10\x00\x00WAVE'; noise "$1" 99; }
# le32_at FILE OFFSET VALUE: a little-endian 32-bit word of the file changed.
le32_at() {
  local v=$3 bytes="" i
  for i in 0 1 2 3; do bytes+="\\x$(printf '%02x' $(((v >> (8 * i)) & 255)))"; done
  printf "$bytes" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
# data_claims FILE SIZE: the file's sample data claims SIZE bytes.
data_offset() { grep -obUa data "$1" | head -n 1 | cut -d: -f1; }
data_claims() { le32_at "$1" $(($(data_offset "$1") + 4)) "$2"; }
# sparse_wav FILE SIZE: the file made SIZE bytes long by a hole after its
# samples, its header claiming all of them: valid, and huge.
sparse_wav() {
  truncate -s "$2" "$1"
  le32_at "$1" 4 $(($2 - 8))
  data_claims "$1" $(($2 - $(data_offset "$1") - 8))
}
# tga_byte OFFSET VALUE: one header byte of the grass image changed.
tga_byte() { printf "\\x$(printf '%02x' "$2")" | dd of=../grassblades.tga bs=1 seek="$1" conv=notrunc 2>/dev/null; }
# tga_header WIDTH HEIGHT: an 18-byte run-length 32-bit header and nothing more.
tga_header() {
  printf '\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  printf "\\x$(printf '%02x' $(($1 & 255)))\\x$(printf '%02x' $(($1 >> 8)))"
  printf "\\x$(printf '%02x' $(($2 & 255)))\\x$(printf '%02x' $(($2 >> 8)))"
  printf '\x20\x08'
}
tga_only_header() { tga_header "$1" "$2" >../grassblades.tga; }
# A 16 x 16 image (256 pixels) of a 128-pixel run and a 100-pixel run, then
# the packet that crosses the end: a run of 128 pixels or a raw packet of
# 128, of which 28 fit.
grass_pixel() { printf '\x20\x90\x30\xff'; }
tga_overrun() {
  {
    tga_header 16 16
    printf '\xff'; grass_pixel
    printf '\xe3'; grass_pixel
    if [ "$1" = run ]; then
      printf '\xff'; grass_pixel
    else
      printf '\x7f'; for ((i = 0; i < 128; i++)); do grass_pixel; done
    fi
  } >../grassblades.tga
}

# --- The cases: name | status | stream | line | stage | breaker.
# stage tells how far the piece got: "voices" fails while the voices load
# (no MIDI, no stream), "midi" at the MIDI input (no stream), "image" after
# the stream runs, "plays" is not a failure at all, nor is "records", whose
# breaker is the sender's script, lines parted by ";". Lines in /slashes/ are
# patterns (for the MIDI library's wording).
WAV_MISSING='FileRead::open: could not open or find file'
WAV_DAMAGED='Damaged sound file:'
cases=(
  "fill.wav missing|1|err|$WAV_MISSING (./fill.wav)!|voices|rm fill.wav"
  "clockwork.wav missing, after fill.wav loaded|1|err|$WAV_MISSING (./clockwork.wav)!|voices|rm clockwork.wav"
  "whine.wav missing|1|err|$WAV_MISSING (./whine.wav)!|voices|rm whine.wav"
  "fill.wav of random bytes|1|err|FileRead::open: file (./fill.wav) format unknown.|voices|noise 100000 >fill.wav"
  "whine.wav: a RIFF header, then random bytes|1|err|$WAV_DAMAGED ./whine.wav (a chunk runs past its end)|voices|riff_noise 100000 >whine.wav"
  "whine.wav whose sample data claims 4 GB|1|err|$WAV_DAMAGED ./whine.wav (a chunk runs past its end)|voices|data_claims whine.wav 4294967280"
  "fill.wav with a chunk of size -8|1|err|$WAV_DAMAGED ./fill.wav (a chunk runs past its end)|voices|le32_at fill.wav 16 4294967288"
  "clockwork.wav cut short|1|err|$WAV_DAMAGED ./clockwork.wav (a chunk runs past its end)|voices|truncate -s 1000 clockwork.wav"
  "fill.wav empty|1|err|FileRead::open: error reading file (./fill.wav)!|voices|truncate -s 0 fill.wav"
  "fill.wav of 500 MB with a valid header|1|err|Sound file too large: ./fill.wav (500000044 bytes, at most 16777216)|voices|sparse_wav fill.wav 500000044"
  "fill.wav a link to /dev/zero|1|err|Sound file is not a regular file: ./fill.wav|voices|ln -sf /dev/zero fill.wav"
  "fill.wav a pipe|1|err|Sound file is not a regular file: ./fill.wav|voices|rm fill.wav && mkfifo fill.wav"
  "grassblades.tga missing|1|out|Could not open the file: ../grassblades.tga|image|rm ../grassblades.tga"
  "grassblades.tga grey-scale (type 3)|1|err|Not a true-colour TGA image (type 2 or 10): ../grassblades.tga|image|tga_byte 2 3"
  "grassblades.tga colour-mapped (type 1)|1|err|Not a true-colour TGA image (type 2 or 10): ../grassblades.tga|image|tga_byte 2 1"
  "grassblades.tga 16-bit|1|err|Not a 24- or 32-bit TGA image: ../grassblades.tga|image|tga_byte 16 16"
  "grassblades.tga truncated|1|err|Truncated image file: ../grassblades.tga|image|truncate -s 1000 ../grassblades.tga"
  "grassblades.tga: a header of 65535 x 65535 alone|1|err|Truncated image file: ../grassblades.tga|image|tga_only_header 65535 65535"
  "grassblades.tga: a run packet past the end|1|-|-|plays|tga_overrun run"
  "grassblades.tga: a raw packet past the end|1|-|-|plays|tga_overrun raw"
  # Bytes a broken or hostile source sends: a note-on whose note is a status
  # byte; a stray F0 that makes the MIDI library gather what follows into
  # one message, a note-on cut short by a status byte inside it; an
  # unfinished SysEx that holds a chord back until its F7.
  "note-on and note-off whose note is a status byte (90 FF 40, 80 FF 00)|1|-|-|records|raw 90 ff 40;wait 1;raw 80 ff 00;on 60 100;wait 1;off 60;wait 4"
  "a stray F0, then 90 8C 0C and a note-on gathered with it|1|-|-|records|raw f0;raw 90 8c 0c;raw 90 3c 64;raw f7;wait 1;off 60;wait 4"
  "an unfinished SysEx, a chord held 6 s, F7, the note-offs|1|-|-|records|raw f0 01 02 03;on 60 100;on 64 100;on 67 100;wait 6;raw f7;wait 1;off 60;off 64;off 67;wait 4"
)
# Without a source the MIDI input fails: run first, before the sender is there.
no_midi_case="no MIDI source|1|err|arborvance: no MIDI source: start arborvance-demo to play the built-in phrase, or start the piece with --wait-for-midi to wait for a keyboard|midi|true"

# --- Running one case.

e2e_last_line() { grep -v '^[[:space:]]*$' "$1" | tail -n 1; }
results=()

run_case() {
  local name status stream line stage breaker dir id out err last started elapsed
  IFS='|' read -r name status stream line stage breaker <<<"$1"
  id=case$((${#results[@]} + 1))
  dir=$E2E_WORK/$id
  mkdir -p "$dir/sounds"
  cp "$STAGE/grassblades.tga" "$dir/"
  cp "$E2E_SOUNDS"/*.wav "$dir/sounds/"
  if [ "$stage" != records ]; then
    (cd "$dir/sounds" && eval "$breaker") || e2e_fail "$name: could not break the files"
  fi

  started=${EPOCHREALTIME/[.,]/}
  e2e_start_program "$id" "$dir/sounds" "$E2E_PIECE"
  local pid_var="E2E_PID_$id"
  local pid=${!pid_var}
  out=$E2E_WORK/$id.out err=$E2E_WORK/$id.err
  if [ "$stage" = plays ]; then
    e2e_wait_until 30 case_plays "$pid" "$out" || e2e_fail "$name: the piece did not start playing"
    e2e_find_window
    # Keys are read only in the main loop, which starts once the image is
    # taken: the answer to "b" shows that it was.
    xdotool key --window "$E2E_WINDOW" b 2>/dev/null
    e2e_wait_until 20 case_looked "$pid" "$err" || e2e_fail "$name: no answer to \"b\""
    xdotool key --window "$E2E_WINDOW" q 2>/dev/null
  fi
  [ "$stage" = records ] && play_recorded "$name" "$pid" "$out" "$breaker" "$E2E_WORK/$id.wav"
  e2e_wait_exit "$pid" 30
  elapsed=$(((${EPOCHREALTIME/[.,]/} - started) / 1000))
  ((E2E_STATUS < 128)) || e2e_fail "$name: ended by signal $((E2E_STATUS - 128))"
  grep -Eq "$E2E_SANITIZER_REPORTS" "$err" && e2e_fail "$name: a sanitizer report: $(grep -Em1 "$E2E_SANITIZER_REPORTS" "$err")"
  [ "$E2E_STATUS" -eq "$status" ] || e2e_fail "$name: exit status $E2E_STATUS, not $status"

  case $stage in
    # The stream is opened before the voices and the MIDI input, which
    # follow its rate, and started after them.
    voices) grep -q . "$out" && e2e_fail "$name: standard output carries: $(head -n 1 "$out")" ;;
    midi) grep -q '^stream latency: ' "$out" && e2e_fail "$name: the stream was started" ;;
    image) grep -q '^stream latency: ' "$out" || e2e_fail "$name: failed before the stream ran" ;;
    plays | records) grep -Eq 'TGA|image file|Could not' "$out" "$err" && e2e_fail "$name: the image was refused" ;;
  esac
  case $stage in
    voices) voices_ms+=("$elapsed $name") ;;
    image) ((elapsed > image_ms)) && image_ms=$elapsed ;;
  esac
  if [ "$stage" != plays ] && [ "$stage" != records ]; then
    local file=$out
    [ "$stream" = err ] && file=$err
    last=$(e2e_last_line "$file")
    case $line in
      /*/) line=${line#/} line=${line%/}
           [[ $last =~ $line ]] || e2e_fail "$name: the last line on std$stream is '$last', not /$line/"
           line=$last ;;
      *) [ "$last" = "$line" ] || e2e_fail "$name: the last line on std$stream is '$last', not '$line'" ;;
    esac
    [ "$(grep -cxF -- "$line" "$file")" -eq 1 ] || e2e_fail "$name: '$line' is repeated"
  fi
  [ "$stage" = records ] && last="peak $(e2e_value "$E2E_WORK/range_$id.txt" peak), $(cat "$E2E_WORK/$id.decay")"
  results+=("$(printf '%-52s status %s %6d ms  %s' "$name" "$E2E_STATUS" "$elapsed" "${last:-played, then \"q\"}")")
  e2e_log "pass: ${results[-1]}"
}
# play_recorded NAME PID OUT SCRIPT FILE: once the piece plays, records it
# while the script plays (its waits and a second more), checks the range,
# and that the level over the last second is far below the level over the
# loudest second: every note the script plays ends released, and a voice
# that nobody releases holds its level. Then "q".
play_recorded() {
  local name=$1 pid=$2 out=$3 script=$4 file=$5 lines seconds loudest last
  e2e_wait_until 30 case_plays "$pid" "$out" || e2e_fail "$name: the piece did not start playing"
  IFS=';' read -ra lines <<<"$script"
  seconds=$(printf '%s\n' "${lines[@]}" | awk '$1 == "wait" { s += $2 } END { printf "%d", s + 2 }')
  e2e_record "$file" "$seconds" "$E2E_OUT_L" "$E2E_OUT_R"
  e2e_send quiet "${lines[@]}"
  e2e_recorded $((seconds + 20))
  loudest=$("$E2E_PROBE" "$file" loudest 1 | awk '$1 == "rms" { print $2 }')
  last=$("$E2E_PROBE" "$file" rms end-1 end | awk '$1 == "rms0" { print $2 }')
  echo "loudest second rms $loudest, last second $last" >"${file%.wav}.decay"
  awk -v a="$loudest" -v b="$last" 'BEGIN { exit !(b <= 0.1 * a) }' ||
    e2e_fail "$name: the output did not die away after the notes were released ($(cat "${file%.wav}.decay"))"
  e2e_find_window
  xdotool key --window "$E2E_WINDOW" q 2>/dev/null
}
case_looked() {
  e2e_gone "$1" && e2e_fail "the piece ended by itself: $(e2e_last_line "$2")"
  grep -qx 'Looking from the back' "$2"
}
case_plays() {
  e2e_gone "$1" && e2e_fail "the piece ended early: $(e2e_last_line "${2%.out}.err")"
  grep -q '^stream latency: ' "$2" && e2e_connected "$case_source" "$E2E_MIDI_IN"
}

voices_ms=()
image_ms=0
run_case "$no_midi_case"
# A busy source: the MIDI callback runs all through start-up and the
# failure that ends it, as it does when someone plays while the piece starts.
e2e_start_sender keys keys out
case_source=keys:out
e2e_send keys "flood 500 100000 3"
for c in "${cases[@]}"; do [[ $c == *'|records|'* ]] || run_case "$c"; done
# The recorded cases need a source that plays their bytes alone.
e2e_stop_sender keys keys out
e2e_start_sender quiet quiet out
case_source=quiet:out
for c in "${cases[@]}"; do [[ $c != *'|records|'* ]] || run_case "$c"; done
printf '%s\n' "${results[@]}" | sed 's/^/  /' >&2
# A file refused while the voices load: less to do than a start-up that
# loads every file and opens the MIDI input and the stream.
for v in "${voices_ms[@]}"; do
  ((${v%% *} <= 2 * image_ms)) ||
    e2e_fail "${v#* }: refused after ${v%% *} ms, against ${image_ms} ms for a whole start-up"
done
e2e_log "pass: ${#results[@]} cases"
