/*
 * Loads the --midi-file source before playback: the delay text is checked, the file read into a
 * schedule, and the schedule handed to a player. A bad delay or file throws StartupError, while
 * notes on unheard channels only bring a line on stderr.
 */
#include "app/midi_source.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/growth_control.h"
#include "core/failure.h"

namespace {

constexpr double kLongestDelay = 3600.0;

// A null text counts as a delay of 0. Otherwise the number must fill the whole text: "2.5" passes,
// "2.5s" leaves end at the s and fails. NaN fails too, as its comparisons are false.
bool readDelay(const char* text, double& seconds) {
  seconds = 0.0;
  if (text == nullptr) return true;
  char* end = nullptr;
  seconds = std::strtod(text, &end);
  return end != text && *end == '\0' && seconds >= 0.0 && seconds <= kLongestDelay;
}

}  // namespace

std::string unheardChannelsLine(unsigned channels, int channel) {
  // Bit c stands for channel c counted from 0. Testing kAllChannels first keeps its -1 from
  // becoming a shift count.
  if (channel == kAllChannels || (channels & (1u << channel)) != 0) return {};
  const std::string listened = "channel " + std::to_string(channel + 1);
  if (channels == 0) return "arborvance: the MIDI file strikes no note: it plays silence and grows no tree";
  std::string used;
  int count = 0;
  for (int c = 0; c < 16; ++c) {
    if ((channels & (1u << c)) == 0) continue;
    // Bits 0 and 9 set give "1, 10": the comma goes before each number but the first.
    used += (count++ == 0 ? "" : ", ") + std::to_string(c + 1);
  }
  const std::string advice = count == 1 ? "--channel " + used + " hears them" : "--channel all hears them all";
  return "arborvance: the MIDI file has no note on " + listened + ", the channel listened to; its notes are on " +
         (count == 1 ? "channel " : "channels ") + used + ": " + advice;
}

std::unique_ptr<MidiFilePlayer> loadMidiFile(const Options& options, const char* delayText, Clock& clock) {
  if (options.midiFile.empty()) return nullptr;
  double delay = 0.0;
  if (!readDelay(delayText, delay))
    throw StartupError("arborvance: ARBORVANCE_MIDI_FILE_DELAY must be seconds from 0 to " +
                       std::to_string(static_cast<int>(kLongestDelay)) + ", not \"" + delayText + "\"\n");
  MidiSchedule schedule;
  std::string error;
  if (!readMidiSchedule(options.midiFile, schedule, error))
    throw StartupError("arborvance: cannot play the MIDI file " + options.midiFile + ": " + error + "\n");
  // Its length tells a recording of the performance how long to run.
  std::fprintf(stderr, "MIDI file: %zu messages, %.3f s%s\n", schedule.messages.size(), schedule.length,
               options.loop ? ", looped" : "");
  // Read here because the schedule is moved into the player below.
  const std::string unheard = unheardChannelsLine(noteChannels(schedule), options.channel);
  if (!unheard.empty()) std::fprintf(stderr, "%s\n", unheard.c_str());
  return std::make_unique<MidiFilePlayer>(std::move(schedule), options.loop, delay, clock);
}
