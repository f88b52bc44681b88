// The command line: what each option sets, what is refused, and that no
// option leaves every default as it is.
#include "app/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/growth_control.h"

namespace {

// Runs parseOptions on command lines built in memory and checks three things: the status it
// returns, the Options it fills and the text it writes to two streams. Every case goes through
// parse(), which gathers these into one Parsed, so the tests share no state and can run in any
// order. A status of -1 means the line was accepted and the program goes on, 0 that it ends after
// the help or the version, 2 that the line was refused. Options are worth reading only after -1,
// so the longer cases assert the status first and print the error text if it differs.
struct Parsed {
  int status;
  Options options;
  std::string out;
  std::string err;
};

// The arguments come by value, so the program name can be put in front, where argv[0] belongs,
// without touching the caller's list; parse({}) thus gives a count of 1. No null pointer follows
// the last argument, as one would in main's argv, so the parser has to go by the count. A null env
// stands for a variable that is not set.
Parsed parse(std::vector<const char*> args, const char* env = nullptr) {
  args.insert(args.begin(), "arborvance");
  Parsed p;
  std::ostringstream out, err;
  p.status = parseOptions(static_cast<int>(args.size()), args.data(), env, p.options, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(Options, NoOptionKeepsEveryDefault) {
  const Parsed p = parse({});
  ASSERT_EQ(p.status, -1);
  const Options defaults;
  EXPECT_FALSE(p.options.list);
  EXPECT_EQ(p.options.midi, "");
  // Channels are counted from 0 inside the program and from 1 on the command line, so this 0 is
  // the channel 1 that the help shows as the default.
  EXPECT_EQ(p.options.channel, 0);
  EXPECT_EQ(p.options.audioDevice, "");
  EXPECT_FALSE(p.options.waitForMidi);
  // Compared with a fresh Options, not a number; the number a user sees, 60, is checked in
  // TheHelpShowsTheDefaults.
  EXPECT_EQ(p.options.maxFps, defaults.maxFps);
  EXPECT_FALSE(p.options.fullscreen);
  EXPECT_FALSE(p.options.holdScreen);
  EXPECT_EQ(p.options.record, "");
  EXPECT_EQ(p.options.midiFile, "");
  EXPECT_FALSE(p.options.loop);
  // Negative means never replant. Zero cannot mean that, since --replant 0 is a valid delay.
  EXPECT_LT(p.options.replant, 0.0);
  EXPECT_EQ(p.options.recordMidi, "");
  // An optional, because every unsigned value, 0 included, is a seed the user may ask for.
  EXPECT_FALSE(p.options.seed.has_value());
  EXPECT_EQ(p.options.render, "");
  EXPECT_EQ(p.options.width, 1920);
  EXPECT_EQ(p.options.height, 1080);
  EXPECT_EQ(p.options.fps, 30);
  EXPECT_EQ(p.options.tail, 6.0);
  EXPECT_EQ(p.options.sampleRate, 44100u);
  EXPECT_EQ(p.options.audioApi, AudioApi::automatic);
  // The list for GLUT starts with the program name even when nothing is passed on, as glutInit
  // expects of an argv.
  EXPECT_EQ(p.options.glutArgs, std::vector<std::string>{"arborvance"});
  EXPECT_EQ(p.out + p.err, "");
}

TEST(Options, EachOptionSetsItsField) {
  Parsed p = parse({"--list", "--midi", "Keystation", "--channel", "5", "--audio-device", "USB",
                    "--wait-for-midi", "--max-fps", "0", "--fullscreen", "--hold-screen", "--record",
                    "take1.wav"});
  ASSERT_EQ(p.status, -1) << p.err;
  EXPECT_TRUE(p.options.list);
  EXPECT_EQ(p.options.midi, "Keystation");
  EXPECT_EQ(p.options.channel, 4);
  EXPECT_EQ(p.options.audioDevice, "USB");
  EXPECT_TRUE(p.options.waitForMidi);
  // Zero is accepted here, while -1 is among the refused lines below.
  EXPECT_EQ(p.options.maxFps, 0);
  EXPECT_TRUE(p.options.fullscreen);
  EXPECT_TRUE(p.options.holdScreen);
  EXPECT_EQ(p.options.record, "take1.wav");
  // The API's name is matched whatever its case: JACK here, alsa in small letters next.
  EXPECT_EQ(parse({"--audio-api", "JACK"}).options.audioApi, AudioApi::jack);
  EXPECT_EQ(parse({"--audio-api", "alsa", "--list"}).options.audioApi, AudioApi::alsa);

  p = parse({"--midi-file", "a.mid", "--loop", "--channel", "ALL", "--replant", "2.5"});
  ASSERT_EQ(p.status, -1) << p.err;
  EXPECT_EQ(p.options.midiFile, "a.mid");
  EXPECT_TRUE(p.options.loop);
  EXPECT_EQ(p.options.channel, kAllChannels);
  EXPECT_EQ(p.options.replant, 2.5);
  EXPECT_EQ(parse({"--replant", "0"}).options.replant, 0.0);

  // 4294967295 is 2^32 - 1, the largest 32-bit seed; 4294967296, one more, is refused below.
  p = parse({"--record-midi", "take.mid", "--seed", "4294967295"});
  ASSERT_EQ(p.status, -1) << p.err;
  EXPECT_EQ(p.options.recordMidi, "take.mid");
  EXPECT_EQ(p.options.seed, 4294967295u);

  p = parse({"--render", "film.mp4", "--midi-file", "a.mid", "--channel", "all", "--size", "1000x750",
             "--fps", "60", "--tail", "2.5", "--seed", "0", "--sample-rate", "48000"});
  ASSERT_EQ(p.status, -1) << p.err;
  EXPECT_EQ(p.options.render, "film.mp4");
  EXPECT_EQ(p.options.midiFile, "a.mid");
  EXPECT_EQ(p.options.channel, kAllChannels);
  EXPECT_EQ(p.options.width, 1000);
  EXPECT_EQ(p.options.height, 750);
  EXPECT_EQ(p.options.fps, 60);
  EXPECT_EQ(p.options.tail, 2.5);
  // An empty optional never equals a value, so this also proves that a seed of 0 was stored and
  // not taken for no seed.
  EXPECT_EQ(p.options.seed, 0u);
  EXPECT_EQ(p.options.sampleRate, 48000u);
  EXPECT_FALSE(p.options.lossless);

  // The ending is in capitals on purpose: film.MKV has to count as Matroska for --lossless to be
  // accepted.
  p = parse({"--render", "film.MKV", "--midi-file", "a.mid", "--lossless"});
  ASSERT_EQ(p.status, -1) << p.err;
  EXPECT_TRUE(p.options.lossless);
  // --lossless stands before --render here, so it can be judged only once the whole line is known.
  // The same render without it is accepted next, which shows that this option alone caused the
  // refusal.
  p = parse({"--lossless", "--render", "shots/%05d.png", "--midi-file", "a.mid"});
  EXPECT_EQ(p.status, 2) << "PNGs are lossless already; --lossless is a Matroska film's";
  p = parse({"--render", "shots/%05d.png", "--midi-file", "a.mid"});
  ASSERT_EQ(p.status, -1) << p.err;
  EXPECT_EQ(p.options.render, "shots/%05d.png");
}

TEST(Options, TheMidiOptionWinsOverTheEnvironment) {
  EXPECT_EQ(parse({}, "beta").options.midi, "beta");
  EXPECT_EQ(parse({"--midi", "alpha"}, "beta").options.midi, "alpha");
  // The form joined by an equals sign has to win over the variable just as the spaced one does.
  EXPECT_EQ(parse({"--midi=alpha"}, "beta").options.midi, "alpha");
  // A file played as the source needs no port, so the variable is not read.
  EXPECT_EQ(parse({"--midi-file", "a.mid"}, "beta").options.midi, "");
}

TEST(Options, GlutsOwnOptionsArePassedThrough) {
  // Values such as :3 must travel with their option, since a lone word like stray is refused.
  // --fullscreen sits in the middle to show that the program's own option is taken out while the
  // rest keep their order.
  const Parsed p = parse({"-display", ":3", "--fullscreen", "-iconic", "-geometry", "640x480+0+0"});
  ASSERT_EQ(p.status, -1) << p.err;
  EXPECT_TRUE(p.options.fullscreen);
  EXPECT_EQ(p.options.glutArgs, (std::vector<std::string>{"arborvance", "-display", ":3", "-iconic",
                                                           "-geometry", "640x480+0+0"}));
}

TEST(Options, HelpAndVersionEndWithStatusZero) {
  Parsed p = parse({"--help"});
  EXPECT_EQ(p.status, 0);
  for (const char* option : {"--list", "--midi", "--channel", "--audio-device", "--wait-for-midi",
                             "--max-fps", "--fullscreen", "--record", "--midi-file", "--loop", "--replant",
                             "--version", "--record-midi", "--seed", "--render", "--size", "--fps", "--tail",
                             "--sample-rate", "--hold-screen", "--audio-api", "--lossless"})
    EXPECT_NE(p.out.find(option), std::string::npos) << option;
  EXPECT_EQ(p.err, "");
  p = parse({"--version"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out.rfind("arborvance ", 0), 0u) << p.out;
}

TEST(Options, BadCommandLinesGiveTheirLineAndTheWayOn) {
  // Several rows sit just outside a limit: channels 0 and 17 fence the range 1 to 16, and 5x shows
  // that a number with something after it is not read as 5.
  const std::vector<std::vector<const char*>> bad = {
      {"--channel", "17"},    {"--channel", "0"},         {"--channel", "x"},
      {"--channel", "5x"},    {"--channel"},              {"--max-fps", "-1"},
      {"--max-fps", "fast"},  {"--no-such-option"},       {"stray"},
      {"--loop"},             {"--midi-file", "a.mid", "--midi", "x"},
      {"--midi-file", "a.mid", "--wait-for-midi"},       {"-d"},
      {"--replant", "-1"},    {"--replant", "soon"},      {"--replant"},
      {"--replant", "86401"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--replant", "60"},
      {"--seed", "-1"},       {"--seed", "4294967296"},   {"--seed", "x"},
      {"--audio-api", "pulse"}, {"--audio-api", "auto"},  {"--audio-api"},
      // The render takes a file, and none of what only a live run has.
      {"--render", "f.mp4"},
      {"--render", "film.wav", "--midi-file", "a.mid"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--midi", "x"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--audio-device", "1"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--audio-api", "alsa"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--fullscreen"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--hold-screen"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--record", "a.wav"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--record-midi", "t.mid"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--wait-for-midi"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--loop"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--max-fps", "30"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--list"},
      // Sizes: both sides even (the film's colour format halves them).
      {"--render", "f.mp4", "--midi-file", "a.mid", "--size", "1001x750"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--size", "1000x751"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--size", "0x750"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--size", "1000"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--size", "1000x"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--size", "-2x750"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--size", "100000x750"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--fps", "0"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--tail", "-1"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--sample-rate", "1000"},
      // What only the render takes.
      {"--midi-file", "a.mid", "--size", "1000x750"},
      {"--midi-file", "a.mid", "--fps", "60"},
      {"--midi-file", "a.mid", "--tail", "1"},
      {"--midi-file", "a.mid", "--lossless"},
      {"--render", "f.mp4", "--midi-file", "a.mid", "--lossless"},
  };
  for (const auto& args : bad) {
    std::string line;
    for (const char* a : args) line += std::string(a) + " ";
    // Names the command line in any failure below, as the checks are the same for every row.
    SCOPED_TRACE(line);
    const Parsed p = parse(args);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err.rfind("arborvance: ", 0), 0u) << p.err;
    // Two lines, so both stay on a terminal: the error, then the way on,
    // never the whole usage.
    const std::string rest = p.err.substr(p.err.find('\n') + 1);
    // Had the text no newline, npos + 1 would wrap to 0 and rest would be the whole text, which
    // could pass here; the count of two newlines below rules that out.
    EXPECT_EQ(rest.rfind("arborvance: ", 0), 0u) << p.err;
    EXPECT_NE(rest.find("arborvance --help lists every option\n"), std::string::npos) << p.err;
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 2) << p.err;
  }
}

TEST(Options, AMisspeltOptionNamesTheNearestOne) {
  const struct {
    std::vector<const char*> args;
    const char* hint;
  } cases[] = {
      {{"--chanel", "2"}, "did you mean --channel? "},
      {{"--fullscren"}, "did you mean --fullscreen? "},
      {{"--midi-flie=a.mid"}, "did you mean --midi-file? "},
      {{"--channel", "2", "--recrod", "a.wav"}, "did you mean --record? "},
      {{"--no-such-option"}, ""},
      {{"stray"}, ""},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.status, 2) << c.args[0];
    const std::string rest = p.err.substr(p.err.find('\n') + 1);
    // The whole second line is compared, so an empty hint also proves that no suggestion was made
    // for a word unlike any option. For --midi-flie=a.mid the hint carries the name alone, without
    // the value.
    EXPECT_EQ(rest, std::string("arborvance: ") + c.hint + "arborvance --help lists every option\n") << p.err;
  }
}

TEST(Options, TheHelpShowsTheDefaults) {
  const Parsed p = parse({"--help"});
  const std::pair<const char*, const char*> defaults[] = {{"--channel", "1"},      {"--max-fps", "60"},
                                                          {"--sample-rate", "44100"}, {"--size", "1920x1080"},
                                                          {"--fps", "30"},           {"--tail", "6"}};
  // Looks for the line that starts with two spaces, the option and a space, so --fps cannot match
  // the line of --max-fps. If no line matches, found stays empty and the check fails.
  for (const auto& [option, value] : defaults) {
    std::istringstream lines(p.out);
    std::string line, found;
    while (std::getline(lines, line))
      if (line.rfind(std::string("  ") + option + " ", 0) == 0) found = line;
    const std::string shown = std::string("=") + value;
    const std::size_t at = found.find(shown);
    // The value must end the line or be followed by a space: for --tail, =6 is accepted but =60 is
    // not. The npos test comes first, so the index is used only after a match.
    EXPECT_TRUE(at != std::string::npos && (at + shown.size() == found.size() || found[at + shown.size()] == ' '))
        << option << ": " << found;
  }
}

}  // namespace
