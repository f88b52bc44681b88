// What the piece says of a MIDI file whose notes it will not hear, and
// which channels count as a file's notes.
#include "app/midi_source.h"

#include <gtest/gtest.h>

#include "app/growth_control.h"

namespace {

TEST(UnheardChannels, OneLineNamingTheChannelsOnlyWhenNothingIsHeard) {
  struct Case {
    unsigned channels;
    int listened;
    const char* line;
  };
  const Case cases[] = {
      {1u << 0, 0, ""},
      {(1u << 0) | (1u << 9), 0, ""},
      {1u << 3, kAllChannels, ""},
      {0, kAllChannels, ""},
      {1u << 9, 0,
       "arborvance: the MIDI file has no note on channel 1, the channel listened to; its notes are on channel 10: "
       "--channel 10 hears them"},
      {(1u << 1) | (1u << 9) | (1u << 15), 0,
       "arborvance: the MIDI file has no note on channel 1, the channel listened to; its notes are on channels 2, "
       "10, 16: --channel all hears them all"},
      {1u << 0, 15,
       "arborvance: the MIDI file has no note on channel 16, the channel listened to; its notes are on channel 1: "
       "--channel 1 hears them"},
      {0, 0, "arborvance: the MIDI file strikes no note: it plays silence and grows no tree"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unheardChannelsLine(c.channels, c.listened), c.line) << c.channels << " on " << c.listened;
}

// A note-on of velocity 0 is a note-off, and controllers strike nothing:
// a file of those alone is silent on every channel.
TEST(UnheardChannels, OnlyStruckNotesCount) {
  MidiSchedule schedule;
  schedule.messages = {{0.0, {0x93, 60, 0}}, {0.0, {0xB4, 64, 127}}, {0.5, {0x85, 60, 64}},
                       {1.0, {0xC6, 3}},     {1.0, {0x9A, 36, 100}}, {1.5, {0x9A, 36, 0}}};
  EXPECT_EQ(noteChannels(schedule), 1u << 10);
  EXPECT_EQ(noteChannels(MidiSchedule{}), 0u);
}

}  // namespace
