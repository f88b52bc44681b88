# Writes small standard MIDI files for the end-to-end scripts; sourced.
#   midi_track DELTA "HEX BYTES" [DELTA "HEX BYTES"]...  prints one track chunk in hex
#   midi_file FORMAT DIVISION FILE TRACK...              writes the file
# Event bytes are written as given, so running status is the caller's.

midi_vlq() {
  local n=$1 out
  out=$(printf '%02x' $((n & 0x7f)))
  while (((n >>= 7) > 0)); do out="$(printf '%02x' $((0x80 | (n & 0x7f)))) $out"; done
  printf '%s' "$out"
}

midi_track() {
  local body="" length
  while (($# >= 2)); do
    body+=" $(midi_vlq "$1") $2"
    shift 2
  done
  length=$(wc -w <<<"$body")
  printf '4d 54 72 6b %02x %02x %02x %02x%s' $((length >> 24 & 255)) $((length >> 16 & 255)) \
    $((length >> 8 & 255)) $((length & 255)) "$body"
}

midi_file() {
  local format=$1 division=$2 file=$3 hex byte
  shift 3
  hex=$(printf '4d 54 68 64 00 00 00 06 00 %02x 00 %02x %02x %02x' "$format" "$#" \
    $((division >> 8 & 255)) $((division & 255)))
  for track in "$@"; do hex+=" $track"; done
  for byte in $hex; do printf "\\x$byte"; done >"$file"
}
