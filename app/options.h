// The piece's command line: parsed once in main, before anything is opened,
// and handed on as a plain struct. With no option every field keeps its
// default and the piece behaves as it always has.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "sound/audio_route.h"
#include "sound/sample_rate.h"

struct Options {
  // What glutInit is given: the program name and the X options GLUT knows
  // (-display, -geometry, ...), which the piece passes through untouched.
  std::vector<std::string> glutArgs;

  bool list = false;          // --list: print the MIDI sources and audio devices, then exit
  std::string midi;           // --midi or ARBORVANCE_MIDI: part of a source's name; empty: the first real source
  int channel = 0;            // --channel: 0 to 15, or kAllChannels (app/growth_control.h)
  std::string audioDevice;    // --audio-device: an id or part of a name; empty: the default devices
  AudioApi audioApi = AudioApi::automatic;  // --audio-api: jack or alsa; automatic: JACK if a server answers
  bool waitForMidi = false;   // --wait-for-midi: with no source at start, wait for one
  int maxFps = 60;            // --max-fps: frames per second where there is no vertical sync; 0: no cap
  bool fullscreen = false;    // --fullscreen
  bool holdScreen = false;    // --hold-screen: keep the screen from blanking in a window too (full screen always does)
  std::string record;         // --record: the WAV file the output is written to
  std::string midiFile;       // --midi-file: a standard MIDI file played as the source
  bool loop = false;          // --loop: play the MIDI file again and again
  std::string recordMidi;     // --record-midi: the MIDI file every channel message heard is written to
  std::optional<unsigned> seed;  // --seed: the scene's own random numbers start here

  // The offline render of a MIDI file to a film (render/): no window, no
  // stream, no port.
  std::string render;         // --render: the film (or DIR/%05d.png, a PNG a frame); empty: play live
  bool lossless = false;      // --lossless: FFV1 pictures and the sound's floats in a Matroska film
  int width = 1920;           // --size WxH, both even
  int height = 1080;
  int fps = 30;               // --fps
  double tail = 6.0;          // --tail: seconds of film after the file's end
  unsigned int sampleRate = kSampleRate;  // --sample-rate: the rate the stream (or the render) is asked for first
  double replant = -1.0;      // --replant: seconds from the last finished tree to a new forest; negative: never
};

// Parses argv. Returns -1 when the piece should go on with `options` filled,
// otherwise the status to exit with: 0 after --help or --version (written
// to `out`), 2 after a bad command line (one line and the usage on `err`).
// `midiFromEnvironment` is ARBORVANCE_MIDI's value, or null.
int parseOptions(int argc, const char* const* argv, const char* midiFromEnvironment,
                 Options& options, std::ostream& out, std::ostream& err);
