// The line --list prints under the ALSA devices where a sound server
// listens: which server, and that the ranges above are its plugin's.

#include <gtest/gtest.h>

#include <string>

#include "app/device_list.h"

namespace {

TEST(DeviceList, TheServerBehindAlsaIsNamedAndItsPluginsRangesAreSaidToBeNotItsOwn) {
  struct Case {
    bool pipewire;
    bool pulse;
    const char* server;  // nullptr: no line
  };
  // PipeWire's own Pulse server listens beside it: PipeWire is the one.
  const Case cases[] = {{false, false, nullptr},
                        {true, false, "PipeWire runs here"},
                        {true, true, "PipeWire runs here"},
                        {false, true, "a PulseAudio server runs here"}};
  for (const Case& c : cases) {
    const std::string note = alsaServerNote(c.pipewire, c.pulse);
    if (c.server == nullptr) {
      EXPECT_EQ(note, "");
      continue;
    }
    EXPECT_EQ(note.rfind(std::string("  (") + c.server + ": ALSA's default device is most likely its ALSA plugin", 0), 0u)
        << note;
    EXPECT_NE(note.find("not the rate and period the server runs at"), std::string::npos) << note;
    EXPECT_EQ(note.find('\n'), std::string::npos) << note;
  }
}

}  // namespace
