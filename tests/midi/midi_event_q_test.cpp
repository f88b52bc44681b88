#include "midi/midi_event_q.h"

#include <gtest/gtest.h>

namespace {

TEST(MidiEventQ, EmptyQueueGivesNothing) {
  MidiEventQ q;
  q.init();
  EXPECT_EQ(q.getNextMidiEvent(), nullptr);
  EXPECT_EQ(q.getNextMidiEvent(), nullptr);
}

TEST(MidiEventQ, EventsComeOutInTheOrderTheyWereAdded) {
  MidiEventQ q;
  q.addMidiEvent(60, 100);
  q.addMidiEvent(62, 90);
  MidiEvent* first = q.getNextMidiEvent();
  MidiEvent* second = q.getNextMidiEvent();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->getPitch(), 60);
  EXPECT_EQ(first->getVelocity(), 100);
  EXPECT_EQ(second->getPitch(), 62);
  EXPECT_EQ(second->getVelocity(), 90);
  EXPECT_EQ(q.getNextMidiEvent(), nullptr);
  EXPECT_EQ(q.getNextMidiEvent(), nullptr) << "a drained queue stays drained";
  // Taken events stay readable until the next add.
  EXPECT_EQ(first->getPitch(), 60);
  EXPECT_EQ(second->getVelocity(), 90);
}

TEST(MidiEventQ, AddingToADrainedQueueStartsANewChain) {
  MidiEventQ q;
  q.addMidiEvent(60, 100);
  ASSERT_NE(q.getNextMidiEvent(), nullptr);
  q.addMidiEvent(64, 80);
  MidiEvent* e = q.getNextMidiEvent();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->getPitch(), 64);
  EXPECT_EQ(e->getVelocity(), 80);
  EXPECT_EQ(e->getNext(), nullptr) << "the old chain is no part of the new one";
  EXPECT_EQ(q.getNextMidiEvent(), nullptr);
}

TEST(MidiEventQ, AddingWhileEventsWaitKeepsThemInOrder) {
  MidiEventQ q;
  q.addMidiEvent(60, 1);
  q.addMidiEvent(61, 2);
  MidiEvent* taken = q.getNextMidiEvent();
  ASSERT_NE(taken, nullptr);
  q.addMidiEvent(62, 3);  // 61 still waits: linked in front, 60 stays valid
  EXPECT_EQ(taken->getPitch(), 60);
  for (int pitch : {61, 62}) {
    MidiEvent* e = q.getNextMidiEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getPitch(), pitch);
  }
  EXPECT_EQ(q.getNextMidiEvent(), nullptr);
}

// The MIDI callback's pattern: each message adds at most one event and takes
// one. A long run must keep giving each note back at once.
TEST(MidiEventQ, OneAddOneTakeAtATimeForALongRun) {
  MidiEventQ q;
  for (int i = 0; i < 10000; ++i) {
    q.addMidiEvent(i % 128, (i * 7) % 128);
    MidiEvent* e = q.getNextMidiEvent();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->getPitch(), i % 128);
    ASSERT_EQ(e->getVelocity(), (i * 7) % 128);
    ASSERT_EQ(q.getNextMidiEvent(), nullptr);
  }
}

// Destroying a queue that holds taken and waiting events releases each of
// them once: the address sanitizer build reports a double release or a leak.
TEST(MidiEventQ, DestructionReleasesTakenAndWaitingEvents) {
  for (int taken = 0; taken <= 3; ++taken) {
    MidiEventQ q;
    for (int p = 0; p < 3; ++p) q.addMidiEvent(60 + p, 100);
    for (int t = 0; t < taken; ++t) q.getNextMidiEvent();
  }
}

// The listing runs from the newest event and stops before the oldest waiting
// one; a drained queue lists its whole chain, an empty one nothing.
TEST(MidiEventQ, PrintListsFromTheNewestUpToTheOldestWaiting) {
  MidiEventQ q;
  testing::internal::CaptureStderr();
  q.print();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  q.addMidiEvent(60, 100);
  q.addMidiEvent(62, 90);
  q.addMidiEvent(64, 80);
  testing::internal::CaptureStderr();
  q.print();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "0 pitch: 64 velocity: 80\n1 pitch: 62 velocity: 90\n");

  while (q.getNextMidiEvent() != nullptr) {
  }
  testing::internal::CaptureStderr();
  q.print();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "0 pitch: 64 velocity: 80\n1 pitch: 62 velocity: 90\n2 pitch: 60 velocity: 100\n");
}

}  // namespace
