// Choosing a MIDI source by a part of its name, and an audio device by its
// id or a part of its name: tables of listings and what each text picks.

#include "midi/source_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/device_choice.h"

namespace {

TEST(NameContains, LettersMatchInAnyCaseAnywhereInTheName) {
  const struct {
    const char* name;
    const char* part;
    bool contains;
  } cases[] = {
      {"Keystation 49:Keystation 49 MIDI 1 24:0", "keystation", true},
      {"Keystation 49:Keystation 49 MIDI 1 24:0", "STATION 49", true},
      {"beta:out", "BET", true},
      {"beta:out", "a:o", true},
      {"beta:out", "", true},
      {"beta:out", "beta:out ", false},
      {"beta:out", "alpha", false},
      {"", "a", false},
      {"Ärger:out", "ÄRGER", true},  // letters beyond ASCII compare byte by byte
      {"Ärger:out", "ärger", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(nameContains(c.name, c.part), c.contains) << '"' << c.name << "\" / \"" << c.part << '"';
}

TEST(ChooseSource, TheFirstMatchAcrossTheBackEndsInTheirOrder) {
  const std::vector<BackEndSources> listing = {
      {"alsa", {"Midi Through:Midi Through Port-0 14:0", "Keystation 49:Keystation 49 MIDI 1 24:0"}},
      {"jack", {"alpha:out", "beta:out", "keys:out"}},
  };
  const struct {
    const char* wanted;
    int backEnd;
    int index;
  } cases[] = {
      {"", 0, 1},         // the first that is not a Midi Through port
      {"through", 0, 0},  // asked for by name, a Midi Through port will do
      {"KEY", 0, 1},      // ALSA comes first, though "keys:out" also matches
      {"keys:", 1, 2},
      {"BET", 1, 1},
      {"out", 1, 0},
      {"24:0", 0, 1},
      {"zzz", -1, -1},
  };
  for (const auto& c : cases) {
    const SourcePlace place = chooseSource(listing, c.wanted);
    EXPECT_EQ(place.backEnd, c.backEnd) << '"' << c.wanted << '"';
    EXPECT_EQ(place.index, c.index) << '"' << c.wanted << '"';
    EXPECT_EQ(place.found(), c.backEnd >= 0) << '"' << c.wanted << '"';
  }
}

// What is opened, and what counts as a keyboard, when little is listed.
TEST(ChooseSource, ALoneMidiThroughPortIsOpenedButIsNoKeyboard) {
  const std::string through = "Midi Through:Midi Through Port-0 14:0";
  const struct {
    const char* what;
    std::vector<BackEndSources> listing;
    const char* wanted;
    int opened;  // back end of chooseSource's choice, index 0 there; -1: none
    int real;    // the same for chooseRealSource
  } cases[] = {
      {"nothing listed", {}, "", -1, -1},
      {"empty back ends", {{"alsa", {}}, {"jack", {}}}, "a", -1, -1},
      {"a lone Midi Through port", {{"alsa", {through}}}, "", 0, -1},
      {"a port on a later back end first", {{"alsa", {through}}, {"jack", {"keys:out"}}}, "", 1, 1},
      {"the first Midi Through port", {{"alsa", {}}, {"jack", {"Midi Through B", "Midi Through C"}}}, "", 1, -1},
      {"with a text, no stand-in", {{"alsa", {through}}}, "keys", -1, -1},
  };
  for (const auto& c : cases) {
    const SourcePlace opened = chooseSource(c.listing, c.wanted);
    EXPECT_EQ(opened.backEnd, c.opened) << c.what;
    if (opened.found()) {
      EXPECT_EQ(opened.index, 0) << c.what;
    }
    EXPECT_EQ(chooseRealSource(c.listing, c.wanted).backEnd, c.real) << c.what;
  }
}

TEST(FindSource, OnlyTheExactNameOnTheSameBackEnd) {
  const std::vector<BackEndSources> listing = {{"alsa", {"keys:out"}}, {"jack", {"keys:out2", "keys:out"}}};
  EXPECT_EQ(findSource(listing, "jack", "keys:out").index, 1);
  EXPECT_EQ(findSource(listing, "alsa", "keys:out").backEnd, 0);
  EXPECT_FALSE(findSource(listing, "jack", "KEYS:OUT").found());
  EXPECT_FALSE(findSource(listing, "jack", "keys:ou").found());
  EXPECT_FALSE(findSource(listing, "core", "keys:out").found());
}

TEST(JoinSourceNames, EveryNameInOrderOrNone) {
  EXPECT_EQ(joinSourceNames({{"alsa", {"a"}}, {"jack", {"b", "c"}}}), "a, b, c");
  EXPECT_EQ(joinSourceNames({{"alsa", {}}}), "none");
}

TEST(ChooseDevice, AnIdOrAPartOfTheName) {
  const std::vector<std::string> names = {"system", "HDMI 0 (projector)", "USB Audio 2.0", "12"};
  const struct {
    const char* wanted;
    int id;
  } cases[] = {
      {"0", 0},  {"1", 1},    {"3", 3},       {"4", -1},     {"007", -1},
      {"hdmi", 1}, {"USB", 2}, {"audio 2", 2}, {"Projector", 1}, {"tem", 0},
      {"zzz", -1}, {"", -1},   {"99999999999999999999", -1}, {"-1", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseDevice(names, c.wanted), c.id) << '"' << c.wanted << '"';
  EXPECT_EQ(chooseDevice({}, "0"), -1);
}

TEST(JoinDeviceNames, IdsBesideTheNames) {
  EXPECT_EQ(joinDeviceNames({"system", "hdmi"}), "0 system, 1 hdmi");
  EXPECT_EQ(joinDeviceNames({}), "none");
}

}  // namespace
