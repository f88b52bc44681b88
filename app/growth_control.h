// Growth control: MIDI notes become voices and a growth level; the growth
// thread grows the current tree at that level and steps its depth.
#pragma once

#include <vector>

// The MIDI channel whose notes are read, 0 (channel 1, the default) to 15,
// or kAllChannels; set before the MIDI input opens.
constexpr int kAllChannels = -1;
void setListenChannel(int channel);

// On the MIDI input's thread, or the MIDI file's player, once per message.
// Time stamp and user data are not used. It passes through
// libraryCallbacks (core/callback_gate.h): once that is shut, a message
// does nothing.
void midiCallback(double timeStamp, std::vector<unsigned char>* message, void* userData);

// Ends every held note as its note-off would, and so lowers the growth
// level to none. It feeds the voices' note path, whose one producer is the
// MIDI thread: call it only while no MIDI callback can run.
void releaseEveryNote();

// Seconds between two growth steps.
constexpr double kGrowthPeriod = 0.05;

// The growth thread's routine: a growth step every 50 ms of the piece's
// clock (core/clock.h), forever.
void* growth(void* unused);

// One growth step, without the sleep that follows it.
void growthStep();

// Hands the same growth value to every tree of the row.
void updateAllTrees(float growth);
