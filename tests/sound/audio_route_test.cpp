// The choice of the sound API and the pure steps of the JACK probe: no
// server, no device.

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <string>
#include <vector>

#include "sound/audio_route.h"
#include "sound/jack_probe.h"
#include "sound/pipewire_jack.h"
#include "sound/stream_open.h"

namespace {

struct RouteCase {
  AudioApi asked;
  bool jackAnswers;
  AudioRoute route;
};

// A forced route is taken whether or not it can open: its own failure is
// the one to report.
TEST(AudioRoute, AServerThatAnswersIsJackAndEverythingElseIsAlsaUnlessForced) {
  const RouteCase cases[] = {
      {AudioApi::automatic, true, AudioRoute::jack}, {AudioApi::automatic, false, AudioRoute::alsa},
      {AudioApi::jack, true, AudioRoute::jack},      {AudioApi::jack, false, AudioRoute::jack},
      {AudioApi::alsa, true, AudioRoute::alsa},      {AudioApi::alsa, false, AudioRoute::alsa},
  };
  for (const RouteCase& c : cases)
    EXPECT_EQ(chooseAudioRoute(c.asked, c.jackAnswers), c.route)
        << static_cast<int>(c.asked) << ' ' << c.jackAnswers;
}

TEST(AudioRoute, ReadsTheApiNamesInAnyCaseAndNothingElse) {
  const std::pair<const char*, AudioApi> known[] = {
      {"jack", AudioApi::jack}, {"JACK", AudioApi::jack}, {"alsa", AudioApi::alsa}, {"Alsa", AudioApi::alsa}};
  for (const auto& [text, api] : known) {
    AudioApi read = AudioApi::automatic;
    EXPECT_TRUE(readAudioApi(text, read)) << text;
    EXPECT_EQ(read, api) << text;
  }
  for (const char* text : {"", "pulse", "jackd", "alsa ", "auto"}) {
    AudioApi read = AudioApi::automatic;
    EXPECT_FALSE(readAudioApi(text, read)) << text;
    EXPECT_EQ(read, AudioApi::automatic) << text;
  }
}

TEST(AudioRoute, OneLineNamesTheRoute) {
  EXPECT_EQ(audioRouteLine(AudioRoute::jack, "default"), "arborvance: sound through JACK (server \"default\")");
  EXPECT_EQ(audioRouteLine(AudioRoute::jack, "stage"), "arborvance: sound through JACK (server \"stage\")");
  EXPECT_EQ(audioRouteLine(AudioRoute::alsa, ""), "arborvance: sound through ALSA's default device");
}

// Devices are counted as the audio library counts them: a client's ports
// one after another make one device; under PipeWire another program's
// ports may come first.
TEST(JackProbe, DevicesAreRunsOfOneClientsPortsInTheServersOrder) {
  const char* ports[] = {"pw-play:output_FL", "pw-play:output_FR", "Null Out:playback_FL",
                         "Null Out:playback_FR", "Null Out:monitor_FL", "bad port", "system:capture_1", nullptr};
  const std::vector<bool> takesSound = {false, false, true, true, false, false, false};
  const std::vector<JackDevice> devices = jackDevices(ports, takesSound);
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].name, "pw-play");
  EXPECT_EQ(devices[0].inputs, 2u);
  EXPECT_EQ(devices[0].outputs, 0u);
  EXPECT_EQ(devices[1].name, "Null Out");
  EXPECT_EQ(devices[1].outputs, 2u);
  EXPECT_EQ(devices[1].inputs, 1u);
  EXPECT_EQ(devices[2].name, "system");
  EXPECT_EQ(jackDeviceOfPort(devices, "Null Out:playback_FL"), 1);
  EXPECT_EQ(jackDeviceOfPort(devices, "system:capture_1"), 2);
  EXPECT_EQ(jackDeviceOfPort(devices, "Null:playback_FL"), -1);
  EXPECT_EQ(jackDeviceOfPort(devices, "no colon"), -1);
  EXPECT_TRUE(jackDevices(nullptr, {}).empty());
}

TEST(JackProbe, OnlyAServerThatRunsAndRefusedIsTriedAgain) {
  const std::pair<unsigned int, bool> cases[] = {
      {JackFailure | JackServerFailed, false},  // no server
      {JackFailure | JackServerError, true},     // the server failed to take the client in
      {JackFailure, true},
      {JackFailure | JackServerFailed | JackServerError, false},
      {0, false},
  };
  for (const auto& [status, retry] : cases) EXPECT_EQ(jackRefusalWorthRetry(status), retry) << status;
}

TEST(JackProbe, PipeWireIsAskedForTheGraphsOwnCycle) {
  EXPECT_EQ(pipewireLatency(2048, 96000), "2048/96000");
  EXPECT_EQ(pipewireLatency(64, 48000), "64/48000");
  EXPECT_EQ(pipewireLatency(0, 48000), "");
  EXPECT_EQ(pipewireLatency(1024, 0), "");
}

// A desktop server's ALSA plugin takes a whole cycle (up to 2048 frames)
// at once: the buffer must hold one and two periods more.
TEST(AlsaBuffer, HoldsTheLongestServerCycleAndTwoPeriodsMore) {
  const std::pair<unsigned int, unsigned int> cases[] = {{512, 6}, {1024, 4}, {256, 10}, {64, 34}, {2048, 4}, {0, 4}};
  for (const auto& [frames, periods] : cases) EXPECT_EQ(alsaPeriods(frames), periods) << frames;
  for (unsigned int frames = 16; frames <= 4096; frames += 16) {
    EXPECT_GE(alsaPeriods(frames) * frames, 2048 + 2 * frames) << frames;
    EXPECT_GE(alsaPeriods(frames), 4u) << frames;
  }
}

// The piece runs itself again on PipeWire's JACK only where the sound
// would otherwise go through ALSA while PipeWire could take it: never when
// ALSA is forced, a film is rendered, it already runs there, PipeWire is
// not listening or its library is missing, or a JACK server answers.
TEST(PipewireJack, RunsAgainOnlyWhereTheSoundWouldOtherwiseGoThroughAlsaBesidePipewire) {
  struct Case {
    AudioApi asked;
    bool playsLive, alreadyOnIt, pipewireListens, libraryInstalled, jackAnswers;
    bool moves;
  };
  const Case cases[] = {
      {AudioApi::automatic, true, false, true, true, false, true},
      {AudioApi::jack, true, false, true, true, false, true},
      {AudioApi::alsa, true, false, true, true, false, false},
      {AudioApi::automatic, false, false, true, true, false, false},
      {AudioApi::automatic, true, true, true, true, false, false},
      {AudioApi::automatic, true, false, false, true, false, false},
      {AudioApi::automatic, true, false, true, false, false, false},
      {AudioApi::automatic, true, false, true, true, true, false},
      {AudioApi::jack, true, false, true, true, true, false},
      {AudioApi::jack, true, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    PipewireJackFacts facts;
    facts.asked = c.asked;
    facts.playsLive = c.playsLive;
    facts.alreadyOnIt = c.alreadyOnIt;
    facts.pipewireListens = c.pipewireListens;
    facts.libraryInstalled = c.libraryInstalled;
    facts.jackAnswers = c.jackAnswers;
    EXPECT_EQ(movesToPipewireJack(facts), c.moves)
        << static_cast<int>(c.asked) << c.playsLive << c.alreadyOnIt << c.pipewireListens << c.libraryInstalled
        << c.jackAnswers;
  }
}

TEST(PipewireJack, FindsTheServersSocketAsPipewireDoes) {
  EXPECT_EQ(pipewireSocketPath(nullptr, "/run/user/1000", nullptr), "/run/user/1000/pipewire-0");
  EXPECT_EQ(pipewireSocketPath("/pw", "/run/user/1000", nullptr), "/pw/pipewire-0");
  EXPECT_EQ(pipewireSocketPath("", "/run/user/1000", ""), "/run/user/1000/pipewire-0");
  EXPECT_EQ(pipewireSocketPath(nullptr, "/run/user/1000", "pipewire-1"), "/run/user/1000/pipewire-1");
  EXPECT_EQ(pipewireSocketPath(nullptr, nullptr, "/tmp/pw.sock"), "/tmp/pw.sock");
  EXPECT_EQ(pipewireSocketPath(nullptr, nullptr, nullptr), "");
  EXPECT_EQ(pipewireSocketPath("", "", "pipewire-0"), "");
}

// The folder found in LD_LIBRARY_PATH, in either of its forms, means the
// piece already runs on PipeWire's library: it never runs again in a loop.
TEST(PipewireJack, KnowsTheFolderInTheLibraryPathAndPutsItFirst) {
  const std::string folder = "/usr/lib/x86_64-linux-gnu/pipewire-0.3/jack";
  EXPECT_TRUE(libraryPathHolds(folder.c_str(), folder));
  EXPECT_TRUE(libraryPathHolds(("/opt/lib:" + folder + "/").c_str(), folder));
  EXPECT_TRUE(libraryPathHolds("/usr/${LIB}/pipewire-0.3/jack:/opt/lib", folder));
  EXPECT_FALSE(libraryPathHolds(nullptr, folder));
  EXPECT_FALSE(libraryPathHolds("", folder));
  EXPECT_FALSE(libraryPathHolds("/usr/lib/x86_64-linux-gnu/pipewire-0.3", folder));
  EXPECT_FALSE(libraryPathHolds((folder + "2:/opt").c_str(), folder));
  EXPECT_EQ(libraryPathWith(nullptr, folder), folder);
  EXPECT_EQ(libraryPathWith("/opt/lib", folder), folder + ":/opt/lib");
  EXPECT_EQ(libraryPathWith("", folder), folder);
}

}  // namespace
