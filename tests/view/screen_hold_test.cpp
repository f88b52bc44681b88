/*
 * Runs ScreenHold over scripted keepers that write each take and give back into a log, then
 * compares that log and the error text with what is expected. The remaining tests ask the real
 * desktop keeper to take at addresses where no bus answers, and check how the session bus address
 * is found. The scripted keepers write into a vector that belongs to the test, so it is declared
 * before the ScreenHold that owns them and outlives it. Changes to the environment last only as
 * long as the object that made them.
 */
#include "view/screen_hold.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A keeper that answers as told and writes what is done to it in a log.
class FakeKeeper : public ScreenKeeper {
 public:
  FakeKeeper(std::string name, Outcome outcome, std::vector<std::string>& log)
      : name_(std::move(name)), outcome_(outcome), log_(log) {}
  // Logs before it answers, so attempts that end in failed or absent show up too. Only failed
  // fills in why, which becomes the tail of the expected error line.
  Outcome take(std::string& why) override {
    log_.push_back("take " + name_);
    if (outcome_ == Outcome::failed) why = "refused";
    return outcome_;
  }
  void giveBack() override { log_.push_back("give back " + name_); }
  std::string name() const override { return name_; }

 private:
  std::string name_;
  Outcome outcome_;
  std::vector<std::string>& log_;
};

using Outcome = ScreenKeeper::Outcome;

struct Case {
  const char* what;
  std::vector<Outcome> outcomes;
  std::vector<std::string> log;  // after hold and two releases
  // All that hold writes to its stream; a keeper that is absent adds nothing, only one that failed
  // does.
  std::string lines;
};

TEST(ScreenHold, GivesBackWhatItTookNewestFirstOnceAndSaysWhatItCouldNotTake) {
  const std::vector<Case> cases = {
      {"both held", {Outcome::held, Outcome::held}, {"take k0", "take k1", "give back k1", "give back k0"}, ""},
      {"no desktop", {Outcome::held, Outcome::absent}, {"take k0", "take k1", "give back k0"}, ""},
      {"the desktop refuses",
       {Outcome::held, Outcome::failed},
       {"take k0", "take k1", "give back k0"},
       "arborvance: the screen may go dark: k1 cannot be held off: refused\n"},
      {"nothing held",
       {Outcome::failed, Outcome::absent},
       {"take k0", "take k1"},
       "arborvance: the screen may go dark: k0 cannot be held off: refused\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<ScreenKeeper>> keepers;
    for (std::size_t i = 0; i < c.outcomes.size(); ++i)
      keepers.push_back(std::make_unique<FakeKeeper>("k" + std::to_string(i), c.outcomes[i], log));
    ScreenHold hold(std::move(keepers));
    std::ostringstream err;
    hold.hold(err);
    hold.release();
    // The second release must leave the log as it is; a keeper given back twice would show as an
    // extra entry.
    hold.release();
    EXPECT_EQ(log, c.log) << c.what;
    EXPECT_EQ(err.str(), c.lines) << c.what;
  }
}

TEST(ScreenHold, ReleasesWhenItGoesAndNotBeforeItHolds) {
  std::vector<std::string> log;
  {
    std::vector<std::unique_ptr<ScreenKeeper>> keepers;
    keepers.push_back(std::make_unique<FakeKeeper>("k0", Outcome::held, log));
    // The inner scope ends the hold before the log is compared, so the give back entry can only
    // come from its destructor.
    ScreenHold hold(std::move(keepers));
    hold.release();
    EXPECT_TRUE(log.empty());
    std::ostringstream err;
    hold.hold(err);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"take k0", "give back k0"}));
}

TEST(ScreenHold, HoldsOnceUntilReleasedThenTakesAgainAndSaysAFailureOnce) {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<ScreenKeeper>> keepers;
  keepers.push_back(std::make_unique<FakeKeeper>("k0", Outcome::held, log));
  keepers.push_back(std::make_unique<FakeKeeper>("k1", Outcome::failed, log));
  ScreenHold hold(std::move(keepers));
  std::ostringstream err;
  hold.hold(err);
  hold.hold(err);  // full screen asked again while held
  hold.release();
  hold.hold(err);  // full screen again after a window
  hold.release();
  // The second hold tries k1 again although it failed before, yet the line about it is written
  // once.
  EXPECT_EQ(log, (std::vector<std::string>{"take k0", "take k1", "give back k0", "take k0", "take k1",
                                           "give back k0"}));
  EXPECT_EQ(err.str(), "arborvance: the screen may go dark: k1 cannot be held off: refused\n");
}

TEST(DesktopIdleKeeper, NoBusOrABusThatIsGoneIsNothingToHold) {
  for (const char* address : {"", "unix:path=/nonexistent/arborvance-test-bus"}) {
    std::string why;
    EXPECT_EQ(desktopIdleKeeper(address)->take(why), Outcome::absent) << address;
    EXPECT_EQ(why, "") << address;
  }
}

// Sets an environment variable for one test, and puts it back.
class Environment {
 public:
  // A null value removes the variable. The old value is copied into a string because setenv and
  // unsetenv may invalidate what getenv returned.
  Environment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // A variable that was not set is removed again rather than left empty.
  ~Environment() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(SessionBusAddress, TheVariableFirstThenTheRuntimeFoldersSocket) {
  // A writable array, as mkdtemp replaces the X's in place. The space sits at index 10, just after
  // "/tmp/arbor", which is the position the expected address replaces with %20.
  char folder[] = "/tmp/arbor bus.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string socketPath = std::string(folder) + "/bus";
  {
    Environment runtime("XDG_RUNTIME_DIR", folder);
    Environment bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    // No socket there yet: no bus.
    EXPECT_EQ(sessionBusAddress(), "");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy adds no terminator; the zeroed struct and the byte held back supply it.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    // bind alone creates the socket file. Nothing listens on it, so the lookup must find it
    // without connecting.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The space is escaped as D-Bus addresses want it.
    EXPECT_EQ(sessionBusAddress(), "unix:path=" + std::string(folder).replace(10, 1, "%20") + "/bus");
    {
      // The socket still exists here, so this shows that the variable wins over it.
      Environment named("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
      EXPECT_EQ(sessionBusAddress(), "unix:path=/run/user/1000/bus");
    }
    close(fd);
  }
  // Closing the descriptor leaves the socket file behind, and rmdir only removes an empty folder.
  unlink(socketPath.c_str());
  rmdir(folder);
  Environment runtime("XDG_RUNTIME_DIR", nullptr);
  Environment bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  EXPECT_EQ(sessionBusAddress(), "");
}

}  // namespace
