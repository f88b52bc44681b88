/*
 * Splits the command line into GLUT's X options, kept in options.glutArgs for glutInit, and the
 * piece's own words, which a CLI11 parser reads into Options. Channel, size and audio API are
 * first held as text, checked during the parse by the same readers that convert them once it has
 * succeeded. parseOptions gives -1 when the piece should go on and an exit status otherwise. After
 * a failed parse, the words are compared with the parser's long names to suggest a likely one.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/growth_control.h"
#include "render/film_files.h"

#ifndef ARBOR_VERSION
#define ARBOR_VERSION "unknown"
#endif

namespace {

// X options that GLUT reads itself, with whether each takes a value.
struct GlutOption {
  const char* name;
  // When true, the word after the option travels with it to glutArgs, so the piece's parser does
  // not meet it as a stray argument.
  bool takesValue;
};
constexpr GlutOption kGlutOptions[] = {
    {"-display", true}, {"-geometry", true}, {"-direct", false}, {"-indirect", false},
    {"-iconic", false}, {"-gldebug", false}, {"-sync", false},
};

// Matches the whole word, case included, and returns a pointer into the constant table, or null
// for a word that belongs to the piece's parser.
const GlutOption* glutOption(const char* arg) {
  for (const GlutOption& o : kGlutOptions)
    if (std::strcmp(arg, o.name) == 0) return &o;
  return nullptr;
}

std::string lowered(std::string text) {
  // Taking each letter as unsigned char keeps bytes above 0x7F from reaching std::tolower as
  // negative values, which it does not accept.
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
  // all_of is true for an empty text, hence the separate test. The limit of two digits keeps
  // std::stoi from overflowing: "16" goes on and becomes 15, "007" fails here, and "0" and "17"
  // fail the range test below.
  if (text.empty() || text.size() > 2 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  const int number = std::stoi(text);
  if (number < 1 || number > 16) return false;
  channel = number - 1;
  return true;
}

// "WxH": two whole numbers of at most five digits. The sides must be even,
// as the film's colour format halves both for its colour planes.
std::string readSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  auto digits = [](const std::string& part) {
    return !part.empty() && part.size() <= 5 &&
           std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  // The npos test must come first, since npos + 1 wraps to 0. Splitting at the first x leaves
  // "1080x2" as the second part of "1920x1080x2", which the digit test refuses. Five digits, at
  // most 99999, fit an int.
  if (x == std::string::npos || !digits(text.substr(0, x)) || !digits(text.substr(x + 1)))
    return "must be WIDTHxHEIGHT, as 1920x1080, not " + text;
  width = std::stoi(text.substr(0, x));
  height = std::stoi(text.substr(x + 1));
  if (width == 0 || height == 0) return "must have a width and a height above 0, not " + text;
  if (width % 2 != 0 || height % 2 != 0)
    return "must have an even width and height (the film's colour format needs them), not " + text;
  // CLI11 takes an empty string from a check as success and any other text as the error to show.
  return std::string();
}

// Edits that turn one word into the other (letters put in, left out or
// changed, and two neighbours swapped).
std::size_t editDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the least number of edits from the first i letters of a to the first j of b. The
  // extra row and column stand for empty beginnings, reached by leaving out i letters or putting
  // in j.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The three choices are leaving out a's letter, putting in b's, and pairing the two, which
      // costs nothing when they are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of neighbours costs one edit on top of the cell two back in both words: "--lsit" is
      // 1 from "--list", where two changed letters would make 2. The tests on i and j keep the
      // indexes from going below 0.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The piece's option nearest to a word it was not given, if one is near
// enough to be a slip of the fingers; empty otherwise.
std::string nearestOption(const CLI::App& app, const std::vector<const char*>& words) {
  std::string best;
  std::size_t bestDistance = 3;  // two edits at most
  for (const char* word : words) {
    // Cuts off an attached value, so "--chanel=3" is compared as "--chanel". Without an equals
    // sign find gives npos, and substr keeps the whole word.
    const std::string given = std::string(word).substr(0, std::string(word).find('='));
    // Leaves only unknown long options: values, short options and names the parser knows are
    // passed over.
    if (given.rfind("--", 0) != 0 || app.get_option_no_throw(given) != nullptr) continue;
    for (const CLI::Option* option : app.get_options()) {
      for (const std::string& name : option->get_lnames()) {
        // get_lnames gives the names without their dashes, so they are put back before comparing
        // with the word as typed.
        const std::string candidate = "--" + name;
        const std::size_t distance = editDistance(given, candidate);
        // The strict comparison means that of two names equally near, the one met first is kept.
        if (distance > 0 && distance < bestDistance) {
          bestDistance = distance;
          best = candidate;
        }
      }
    }
  }
  return best;
}

}  // namespace

int parseOptions(int argc, const char* const* argv, const char* midiFromEnvironment,
                 Options& options, std::ostream& out, std::ostream& err) {
  // Clears whatever the caller passed in, so options not given keep their defaults and glutArgs
  // starts empty.
  options = Options{};
  // With argc 0 there is no program name to read. The fallback also gives glutArgs a first entry
  // in that case, which openWindow relies on when it calls args.front().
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
    // For "-geometry 800x600" both words are copied and the loop moves past the second. The bound
    // keeps an option that ends the line from reading beyond the arguments.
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
  // Held as text because "all" is not a number. The default also goes through readChannel after
  // the parse, where "1" becomes channel 0.
  std::string channel = "1";
  app.add_option("--channel", channel, "The MIDI channel the notes are read on: 1 to 16, or all")
      ->type_name("N|all")
      ->capture_default_str()
      ->check([](const std::string& text) {
        // Only the verdict matters here; the number is read again after the parse.
        int parsed = 0;
        return readChannel(text, parsed) ? std::string() : "must be 1 to 16 or all, not " + text;
      });
  app.add_option("--audio-device", options.audioDevice,
                 "The audio output device, by its id or a part of its name")
      ->type_name("ID|TEXT");
  std::string audioApi;
  CLI::Option* audioApiOption =
      app.add_option("--audio-api", audioApi,
                     "The sound API: jack or alsa; without it, JACK where a server answers, else ALSA's default")
          ->type_name("jack|alsa")
          ->check([](const std::string& text) {
            AudioApi api = AudioApi::automatic;
            return readAudioApi(text, api) ? std::string() : "must be jack or alsa, not " + text;
          });
  CLI::Option* wait = app.add_flag("--wait-for-midi", options.waitForMidi,
                                   "With no MIDI source at start, wait for one instead of ending");
  app.add_option("--max-fps", options.maxFps,
                 "Frames per second at most where the display has no vertical sync; 0: no cap")
      ->type_name("N")
      ->capture_default_str()
      ->check(CLI::Range(0, 1000));
  app.add_option("--sample-rate", options.sampleRate,
                 "The sample rate the stream is asked for; a device or server that runs at another plays "
                 "at its own (with --render: the sound's rate)")
      ->type_name("HZ")
      ->capture_default_str()
      ->check(CLI::Range(8000u, 384000u));
  app.add_flag("--fullscreen", options.fullscreen,
               "Start full screen (F11 toggles it), keeping the screen saver and the desktop's blanking off");
  app.add_flag("--hold-screen", options.holdScreen,
               "Keep the screen saver and the desktop's blanking off in a window too");
  app.add_option("--record", options.record, "Write what the piece plays to a WAV file")
      ->type_name("FILE.wav");
  CLI::Option* file = app.add_option("--midi-file", options.midiFile,
                                     "Play a standard MIDI file as the source, with no port");
  file->type_name("FILE.mid");
  CLI::Option* loop = app.add_flag("--loop", options.loop, "Play the MIDI file again and again")->needs(file);
  CLI::Option* replant = app.add_option("--replant", options.replant,
                 "SECONDS after the last tree is finished, let the forest wither and plant a new one")
      ->type_name("SECONDS")
      ->check(CLI::Range(0.0, 86400.0));
  file->excludes(midi)->excludes(wait);
  CLI::Option* recordMidi =
      app.add_option("--record-midi", options.recordMidi,
                     "Write every channel message the piece hears, with its time, to a MIDI file")
          ->type_name("TAKE.mid");
  app.add_option("--seed", options.seed,
                 "Draw the scene (tree types, places, leaves, clouds) from a generator seeded with N")
      ->type_name("N");

  CLI::Option* render = app.add_option(
      "--render", options.render,
      "Render the MIDI file to a film (H.264 and AAC) and a WAV file beside it, with no display, "
      "sound server or MIDI port; DIR/%05d.png: a PNG file a frame in the folder DIR (absent or empty), "
      "numbered from 1, the sound in DIR.wav");
  render->type_name("FILM.mp4|DIR/%05d.png")->needs(file)->check([](const std::string& film) {
    // If the sound file's name equals the film's, both would be written to the same path, so such
    // a name is refused.
    return soundFileFor(film) == film ? "must not end in .wav: the film's sound is written beside it under "
                                        "that name, not " + film
                                      : std::string();
  });
  // Without --size this default is still what readSize turns into options.width and
  // options.height, in a live run as well.
  std::string size = "1920x1080";
  CLI::Option* sizeOption =
      app.add_option("--size", size, "With --render: the film's width and height, both even")
          ->type_name("WxH")
          ->capture_default_str()
          ->check([](const std::string& text) {
            int w = 0, h = 0;
            return readSize(text, w, h);
          });
  CLI::Option* fps = app.add_option("--fps", options.fps, "With --render: frames per second")
                         ->type_name("N")
                         ->capture_default_str()
                         ->check(CLI::Range(1, 240));
  CLI::Option* tail =
      app.add_option("--tail", options.tail, "With --render: seconds of film after the file's end")
          ->type_name("SECONDS")
          ->capture_default_str()
          ->check(CLI::Range(0.0, 600.0));
  CLI::Option* lossless =
      app.add_flag("--lossless", options.lossless,
                   "With --render FILM.mkv: the pictures in FFV1, lossless, from the picture's RGB as drawn, "
                   "and the sound as the WAV file's 32-bit floats");
  // Any of these without --render is an error, and --render in turn needs --midi-file.
  for (CLI::Option* renderOnly : {sizeOption, fps, tail, lossless}) renderOnly->needs(render);
  // What only a live run has: a window, a stream, a port, a wall clock.
  for (const char* live : {"--midi", "--audio-device", "--audio-api", "--fullscreen", "--hold-screen", "--record",
                           "--wait-for-midi", "--max-fps", "--list"})
    render->excludes(app.get_option(live));
  // A film is of one forest: the song's, grown once.
  render->excludes(recordMidi)->excludes(loop)->excludes(replant);

  // The help and version exceptions derive from ParseError, so their handlers must stand first;
  // otherwise --help would print an error and return 2.
  try {
    app.parse(static_cast<int>(ours.size()), ours.data());
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << app.version() << '\n';
    return 0;
  } catch (const CLI::ParseError& error) {
    // The error's line, and the way on, where a terminal still shows them:
    // the whole usage would push them off its top.
    err << "arborvance: " << error.what() << '\n';
    // The first entry is the program's name, not something to correct, so the search starts after
    // it.
    const std::string near = nearestOption(app, {ours.begin() + 1, ours.end()});
    err << "arborvance: " << (near.empty() ? "" : "did you mean " + near + "? ") << "arborvance --help lists every option\n";
    return 2;
  }

  // Checked after the parse because it depends on two options together. --lossless needs --render,
  // so a film name has been given by now.
  if (options.lossless && filmContainer(options.render) != "matroska") {
    err << "arborvance: --lossless: a lossless film is a Matroska file, --render FILM.mkv, not " << options.render
        << "\narborvance: arborvance --help lists every option\n";
    return 2;
  }
  // The result can be ignored: a text from the command line has passed this reader in the option's
  // check, and the default is valid.
  readChannel(channel, options.channel);
  // Without --audio-api the field keeps its default from Options instead of being read from a text
  // nobody gave.
  if (audioApiOption->count() > 0) readAudioApi(audioApi, options.audioApi);
  readSize(size, options.width, options.height);
  // The environment's name counts only when neither --midi nor --midi-file was given, so a
  // variable left set does not clash with a file. The null test matters because a std::string
  // cannot be assigned from a null pointer.
  if (midi->count() == 0 && options.midiFile.empty() && midiFromEnvironment != nullptr)
    options.midi = midiFromEnvironment;
  return -1;
}
