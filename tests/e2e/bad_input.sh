#!/usr/bin/env bash
# Broken files and a missing MIDI source, each through the whole piece. Every
# case runs the piece in a scratch copy of the stage folder with one thing
# broken and checks that it ends with the status the design gives and one
# clear line, the last on its stream and not repeated, and never with a
# signal or a sanitizer's report. Run-length packets that overrun the image
# are clipped: there the piece plays, shows its window and quits on "q".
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
data_claims() { le32_at "$1" $(($(grep -obUa data "$1" | head -n 1 | cut -d: -f1) + 4)) "$2"; }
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
# the stream runs, "plays" is not a failure at all. Lines in /slashes/ are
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
  "grassblades.tga missing|0|out|Could not open the file: ../grassblades.tga|image|rm ../grassblades.tga"
  "grassblades.tga grey-scale (type 3)|0|err|Not a true-colour TGA image (type 2 or 10): ../grassblades.tga|image|tga_byte 2 3"
  "grassblades.tga colour-mapped (type 1)|0|err|Not a true-colour TGA image (type 2 or 10): ../grassblades.tga|image|tga_byte 2 1"
  "grassblades.tga 16-bit|0|err|Not a 24- or 32-bit TGA image: ../grassblades.tga|image|tga_byte 16 16"
  "grassblades.tga truncated|0|err|Truncated image file: ../grassblades.tga|image|truncate -s 1000 ../grassblades.tga"
  "grassblades.tga: a header of 65535 x 65535 alone|0|err|Truncated image file: ../grassblades.tga|image|tga_only_header 65535 65535"
  "grassblades.tga: a run packet past the end|1|-|-|plays|tga_overrun run"
  "grassblades.tga: a raw packet past the end|1|-|-|plays|tga_overrun raw"
)
# Without a source the MIDI input fails: run first, before the sender is there.
no_midi_case="no MIDI source|1|err|/^MidiIn[A-Za-z]+::/|midi|true"

# --- Running one case.

e2e_last_line() { grep -v '^[[:space:]]*$' "$1" | tail -n 1; }
results=()

run_case() {
  local name status stream line stage breaker dir id out err last
  IFS='|' read -r name status stream line stage breaker <<<"$1"
  id=case$((${#results[@]} + 1))
  dir=$E2E_WORK/$id
  mkdir -p "$dir/sounds"
  cp "$STAGE/grassblades.tga" "$dir/"
  cp "$E2E_SOUNDS"/*.wav "$dir/sounds/"
  (cd "$dir/sounds" && eval "$breaker") || e2e_fail "$name: could not break the files"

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
  e2e_wait_exit "$pid" 30
  ((E2E_STATUS < 128)) || e2e_fail "$name: ended by signal $((E2E_STATUS - 128))"
  grep -Eq "$E2E_SANITIZER_REPORTS" "$err" && e2e_fail "$name: a sanitizer report: $(grep -Em1 "$E2E_SANITIZER_REPORTS" "$err")"
  [ "$E2E_STATUS" -eq "$status" ] || e2e_fail "$name: exit status $E2E_STATUS, not $status"

  case $stage in
    voices) grep -q . "$out" && e2e_fail "$name: standard output carries: $(head -n 1 "$out")"
            grep -q '^Buffer size defined by RtAudio' "$err" && e2e_fail "$name: the stream was opened" ;;
    midi) grep -q '^Buffer size defined by RtAudio' "$err" && e2e_fail "$name: the stream was opened" ;;
    image) grep -q '^stream latency: ' "$out" || e2e_fail "$name: failed before the stream ran" ;;
    plays) grep -Eq 'TGA|image file|Could not' "$out" "$err" && e2e_fail "$name: the image was refused" ;;
  esac
  if [ "$stage" != plays ]; then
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
  results+=("$(printf '%-52s status %s  %s' "$name" "$E2E_STATUS" "${last:-played, then \"q\"}")")
  e2e_log "pass: ${results[-1]}"
}
case_looked() {
  e2e_gone "$1" && e2e_fail "the piece ended by itself: $(e2e_last_line "$2")"
  grep -qx 'Looking from the back' "$2"
}
case_plays() {
  e2e_gone "$1" && e2e_fail "the piece ended early: $(e2e_last_line "${2%.out}.err")"
  grep -q '^stream latency: ' "$2" && e2e_connected keys:out "$E2E_MIDI_IN"
}

run_case "$no_midi_case"
# A busy source: the MIDI callback runs all through start-up and the
# failure that ends it, as it does when someone plays while the piece starts.
e2e_start_sender keys keys out
e2e_send keys "flood 500 100000 3"
for c in "${cases[@]}"; do run_case "$c"; done
printf '%s\n' "${results[@]}" | sed 's/^/  /' >&2
e2e_log "pass: ${#results[@]} cases"
