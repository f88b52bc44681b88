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

#   midi_raw_track "HEX BYTES"                           prints one track chunk around bytes
#                                                        given as they are, delta-times included
midi_raw_track() {
  local length
  length=$(wc -w <<<"$1")
  printf '4d 54 72 6b %02x %02x %02x %02x %s' $((length >> 24 & 255)) $((length >> 16 & 255)) \
    $((length >> 8 & 255)) $((length & 255)) "$1"
}

#   midi_broken_files DIR                                writes files a MIDI file reader
#                                                        must refuse, each after a note
# Tempo events of 0, 1 and 2 bytes, a delta-time of five bytes, a meta event
# whose length runs past its track into the next.
midi_broken_files() {
  local note='00 90 45 64' end='00 ff 2f 00'
  midi_file 0 480 "$1/tempo-of-0-bytes.mid" "$(midi_raw_track "$note 00 ff 51 00 $end")"
  midi_file 0 480 "$1/tempo-of-1-byte.mid" "$(midi_raw_track "$note 00 ff 51 01 07 $end")"
  midi_file 1 480 "$1/tempo-of-2-bytes.mid" "$(midi_raw_track "00 ff 51 02 07 a1 $end")" \
    "$(midi_raw_track "$note 83 60 80 45 00 $end")"
  midi_file 0 480 "$1/delta-of-5-bytes.mid" "$(midi_raw_track "$note 8f ff ff ff 7f 80 45 00 $end")"
  midi_file 1 480 "$1/meta-past-its-track.mid" "$(midi_raw_track "$note 00 ff 01 10 61 62")" \
    "$(midi_raw_track "$note 83 60 80 45 00 $end")"
}
