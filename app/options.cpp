#include "app/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>

#include "app/growth_control.h"

#ifndef ARBOR_VERSION
#define ARBOR_VERSION "unknown"
#endif

namespace {

// X options that GLUT reads itself, with whether each takes a value.
struct GlutOption {
  const char* name;
  bool takesValue;
};
constexpr GlutOption kGlutOptions[] = {
    {"-display", true}, {"-geometry", true}, {"-direct", false}, {"-indirect", false},
    {"-iconic", false}, {"-gldebug", false}, {"-sync", false},
};

const GlutOption* glutOption(const char* arg) {
  for (const GlutOption& o : kGlutOptions)
    if (std::strcmp(arg, o.name) == 0) return &o;
  return nullptr;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// "all", or a channel number from 1 to 16; gives the channel as the scan
// counts it (0 to 15, or kAllChannels).
bool readChannel(const std::string& text, int& channel) {
  if (lowered(text) == "all") {
    channel = kAllChannels;
    return true;
  }
  if (text.empty() || text.size() > 2 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  const int number = std::stoi(text);
  if (number < 1 || number > 16) return false;
  channel = number - 1;
  return true;
}

}  // namespace

int parseOptions(int argc, const char* const* argv, const char* midiFromEnvironment,
                 Options& options, std::ostream& out, std::ostream& err) {
  options = Options{};
  const char* program = argc > 0 ? argv[0] : "arborvance";
  options.glutArgs.push_back(program);

  // GLUT's own X options go to glutInit; everything else is the piece's.
  std::vector<const char*> ours{program};
  for (int i = 1; i < argc; ++i) {
    const GlutOption* glut = glutOption(argv[i]);
    if (glut == nullptr) {
      ours.push_back(argv[i]);
      continue;
    }
    options.glutArgs.push_back(argv[i]);
    if (glut->takesValue && i + 1 < argc) options.glutArgs.push_back(argv[++i]);
  }

  CLI::App app{"ARBORVANCE: an interactive audiovisual piece played from a MIDI keyboard.",
               "arborvance"};
  app.set_version_flag("--version", std::string("arborvance ") + ARBOR_VERSION);
  app.footer(
      "GLUT's X options (-display, -geometry, -iconic, -direct, -indirect, -gldebug, -sync) are "
      "passed to the window library.\nEnvironment: ARBORVANCE_MIDI (as --midi; the option wins), "
      "ARBORVANCE_DRAW=immediate (draw every frame call by call, for comparisons), "
      "ARBORVANCE_MIDI_FILE_DELAY=SECONDS (a wait before a MIDI file's first pass), "
      "ARBORVANCE_DATA=FOLDER (the sound files and the grass image, when the working directory "
      "holds none of them).");

  app.add_flag("--list", options.list, "List the MIDI input sources and the audio devices, then exit");
  CLI::Option* midi = app.add_option(
      "--midi", options.midi, "Open the first MIDI source whose name contains TEXT (any case)");
  midi->type_name("TEXT");
  std::string channel = "1";
  app.add_option("--channel", channel, "The MIDI channel the notes are read on: 1 to 16, or all")
      ->type_name("N|all")
      ->check([](const std::string& text) {
        int parsed = 0;
        return readChannel(text, parsed) ? std::string() : "must be 1 to 16 or all, not " + text;
      });
  app.add_option("--audio-device", options.audioDevice,
                 "The audio output device, by its id or a part of its name")
      ->type_name("ID|TEXT");
  CLI::Option* wait = app.add_flag("--wait-for-midi", options.waitForMidi,
                                   "With no MIDI source at start, wait for one instead of ending");
  app.add_option("--max-fps", options.maxFps,
                 "Frames per second at most where the display has no vertical sync; 0: no cap")
      ->type_name("N")
      ->check(CLI::Range(0, 1000));
  app.add_option("--sample-rate", options.sampleRate,
                 "The sample rate the stream is asked for; a device or server that runs at another plays "
                 "at its own")
      ->type_name("HZ")
      ->check(CLI::Range(8000u, 384000u));
  app.add_flag("--fullscreen", options.fullscreen, "Start full screen (F11 toggles it)");
  app.add_option("--record", options.record, "Write what the piece plays to a WAV file")
      ->type_name("FILE.wav");
  CLI::Option* file = app.add_option("--midi-file", options.midiFile,
                                     "Play a standard MIDI file as the source, with no port");
  file->type_name("FILE.mid");
  app.add_flag("--loop", options.loop, "Play the MIDI file again and again")->needs(file);
  app.add_option("--replant", options.replant,
                 "SECONDS after the last tree is finished, let the forest wither and plant a new one")
      ->type_name("SECONDS")
      ->check(CLI::Range(0.0, 86400.0));
  file->excludes(midi)->excludes(wait);

  try {
    app.parse(static_cast<int>(ours.size()), ours.data());
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << app.version() << '\n';
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "arborvance: " << error.what() << '\n' << app.help();
    return 2;
  }

  readChannel(channel, options.channel);
  if (midi->count() == 0 && options.midiFile.empty() && midiFromEnvironment != nullptr)
    options.midi = midiFromEnvironment;
  return -1;
}
