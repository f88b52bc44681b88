#include "app/midi_source.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/growth_control.h"
#include "midi/file_player.h"
#include "midi/my_midi.h"

namespace {
MidiFilePlayer* player = nullptr;
MyMidi* port = nullptr;

constexpr double kLongestDelay = 3600.0;

bool readDelay(const char* text, double& seconds) {
  seconds = 0.0;
  if (text == nullptr) return true;
  char* end = nullptr;
  seconds = std::strtod(text, &end);
  return end != text && *end == '\0' && seconds >= 0.0 && seconds <= kLongestDelay;
}
}  // namespace

void loadMidiFile(const Options& options, const char* delayText) {
  if (options.midiFile.empty()) return;
  double delay = 0.0;
  if (!readDelay(delayText, delay)) {
    std::fprintf(stderr, "arborvance: ARBORVANCE_MIDI_FILE_DELAY must be seconds from 0 to %.0f, not \"%s\"\n",
                 kLongestDelay, delayText);
    std::exit(1);
  }
  MidiSchedule schedule;
  std::string error;
  if (!readMidiSchedule(options.midiFile, schedule, error)) {
    std::fprintf(stderr, "arborvance: cannot play the MIDI file %s: %s\n", options.midiFile.c_str(),
                 error.c_str());
    std::exit(1);
  }
  // Its length tells a recording of the performance how long to run.
  std::fprintf(stderr, "MIDI file: %zu messages, %.3f s%s\n", schedule.messages.size(), schedule.length,
               options.loop ? ", looped" : "");
  player = new MidiFilePlayer(std::move(schedule), options.loop, delay);
}

MyMidi* startMidiSource(const Options& options) {
  if (player != nullptr) return nullptr;
  port = new MyMidi;
  port->start(midiCallback, nullptr, options.midi, options.waitForMidi);
  return port;
}

void playMidiFile() {
  if (player != nullptr) player->start(midiCallback, nullptr);
}

void stopMidiSource() {
  if (player != nullptr) player->stop();
  // Closing the port ends the library's input thread.
  delete port;
  port = nullptr;
}
