/*
 * Turns the --midi-file option into a player that is ready but not started, or into null without
 * the option. The delay is checked before the file is read, and only when there is a file.
 */
#include "app/midi_source.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/failure.h"

namespace {

constexpr double kLongestDelay = 3600.0;

// Null counts as no delay. The whole text must be a number: "2.5" passes, "2.5s" stops at the s
// and is refused, and so is an empty text. "nan" fails too, since it compares false with both
// bounds.
bool readDelay(const char* text, double& seconds) {
  seconds = 0.0;
  if (text == nullptr) return true;
  char* end = nullptr;
  seconds = std::strtod(text, &end);
  return end != text && *end == '\0' && seconds >= 0.0 && seconds <= kLongestDelay;
}

}  // namespace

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
  return std::make_unique<MidiFilePlayer>(std::move(schedule), options.loop, delay, clock);
}
