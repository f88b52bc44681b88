// Growth control: MIDI notes become voices and a growth level; the growth
// thread grows the current tree at that level and steps its depth.
#pragma once

#include <cstdint>
#include <vector>

// The MIDI channel whose notes are read, 0 (channel 1, the default) to 15,
// or kAllChannels; set before the MIDI input opens.
constexpr int kAllChannels = -1;
void setListenChannel(int channel);
int listenedChannel();

// On the MIDI input's thread, or the MIDI file's player, once per message.
// Time stamp and user data are not used: the moment a message comes is read
// from the piece's clock (core/clock.h), as RtMidi's stamps are the time
// since the message before. It passes through libraryCallbacks
// (core/callback_gate.h): once that is shut, a message does nothing.
//
// What the piece hears, on the channel listened to: note-on and note-off; the
// sustain pedal (control change 64: 64 or more down, less up), which holds
// the voices whose keys come up while it is down until it comes up; All
// Notes Off (control change 123, and 124 to 127, which imply it), a note-off
// for every key down; All Sound Off (120), every voice of the channel cut
// (Synthetizer::cut) and its pedal up; Reset All Controllers (121), the
// pedal up. On any channel: System Reset (0xFF), every voice cut and every
// pedal up; Active Sensing (0xFE), noted for the watcher. A message counts
// only when the data bytes after its status byte are all there and below
// 0x80.
void midiCallback(double timeStamp, std::vector<unsigned char>* message, void* userData);

// Ends every held note as its note-off would, pedal-held ones too, lifts
// every pedal, and so lowers the growth level to none. It feeds the voices'
// note path, whose one producer is the MIDI thread: call it only while no
// MIDI callback can run.
void releaseEveryNote();

// Back to the state before the first message: every pedal up and no active
// sensing seen; no voice is touched. Only while no MIDI callback can run.
void forgetControllers();

// Whether the sustain pedal of a channel (0 to 15) is down; for checks, on
// the notes' producer's thread.
bool sustainPedalDown(int channel);

// Active sensing as the MIDI callback saw it, for the watcher: whether a
// 0xFE has come since the source was opened (forgetActiveSensing), and when
// the last message of any kind came, in seconds of the piece's clock. Any
// thread may ask.
bool activeSensingSeen();
double lastMessageTime();
// The channel messages on the channel listened to that every message
// delivered so far carried (listenedMessages, midi/hearing_watch.h), for
// the watch on the piece's hearing. Any thread may ask.
std::uint64_t deliveredMessages();
// Only while no MIDI callback can run (the input closed).
void forgetActiveSensing();

// Seconds between two growth steps.
constexpr double kGrowthPeriod = 0.05;

// The growth thread's routine: a growth step every 50 ms of the piece's
// clock (core/clock.h), forever.
void* growth(void* unused);

// The growth level at which the current tree takes its next depth step and
// the level starts again from none. The growth thread steps once the level
// is more than this, the "h" key once its own step brings it to this or
// more: each keeps its own comparison, so a level of exactly this much waits
// for the growth thread's next step but not for the key.
constexpr float kDepthStepLevel = 0.5f;

// One growth step, without the sleep that follows it.
void growthStep();

// Hands the same growth value to every tree of the row.
void updateAllTrees(float growth);
