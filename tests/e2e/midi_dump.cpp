// midi_dump: the channel messages of a standard MIDI file as the piece
// plays them, for the end-to-end scripts.
//
//   midi_dump FILE     "length SECONDS", then one line a message:
//                      "SECONDS HEX HEX ...", in the order they are played
#include <cstdio>
#include <string>

#include "midi/file_player.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: midi_dump FILE\n");
    return 2;
  }
  MidiSchedule schedule;
  std::string error;
  if (!readMidiSchedule(argv[1], schedule, error)) {
    std::fprintf(stderr, "midi_dump: %s\n", error.c_str());
    return 1;
  }
  std::printf("length %.6f\n", schedule.length);
  for (const ScheduledMessage& m : schedule.messages) {
    std::printf("%.6f", m.seconds);
    for (unsigned char b : m.bytes) std::printf(" %02x", b);
    std::printf("\n");
  }
  return 0;
}
