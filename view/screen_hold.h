// Keeps the screen on while the piece is shown for long with no one at the
// computer's own controls: played from a MIDI keyboard or a file, it gets no
// input the X server or the desktop counts, so their idle timers would blank
// the screen in the middle of a performance.
//
// Two holds, each taken on a connection of its own, so that the connection
// closing gives it back as surely as release() does, after a crash too:
// - the X server's screen saver suspended (the screen-saver extension's
//   suspend, which stops the server's DPMS timers with it), on a connection
//   of our own to the window's display: the window library's connection
//   belongs to the window thread, and the stop steps run on any thread. A
//   screen already dark when the hold is taken lights up again.
// - the desktop's idle inhibitor (org.freedesktop.ScreenSaver's Inhibit) on
//   a private connection to the session bus; the service drops an inhibit
//   when the connection that asked for it closes.
// A hold that cannot be had is one line on stderr, once a run. No bus, or no such
// service on the bus, is no line: a machine without a desktop has no idle
// timer of its own to hold, and a gallery's machine should not be told so
// at every start.
//
// Threads: hold() from one thread, again after a release; release() from
// any thread, any number of times, beside hold(): a mutex keeps the two
// apart. A hold taken again after the stop steps' release is given back by
// its connections as the process ends.
#pragma once

#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One thing that would otherwise blank the screen, held off.
class ScreenKeeper {
 public:
  enum class Outcome {
    held,    // held until giveBack
    absent,  // nothing there to hold (no bus, no service): no line
    failed,  // there, but the hold was refused: `why` says why
  };
  virtual ~ScreenKeeper() = default;
  virtual Outcome take(std::string& why) = 0;
  // Only after take returned held.
  virtual void giveBack() = 0;
  // What is held, for the line that says it could not be: "the X screen saver".
  virtual std::string name() const = 0;
};

class ScreenHold {
 public:
  explicit ScreenHold(std::vector<std::unique_ptr<ScreenKeeper>> keepers);
  ~ScreenHold();
  ScreenHold(const ScreenHold&) = delete;
  ScreenHold& operator=(const ScreenHold&) = delete;

  // Takes every hold, unless they are held already; one line on `err` for
  // each that fails, the first time it does.
  void hold(std::ostream& err);
  // Gives back what hold took, newest first; later calls do nothing.
  void release();

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<ScreenKeeper>> keepers_;
  std::vector<bool> told_;  // by keeper: its failure has been said
  std::vector<ScreenKeeper*> held_;
  bool holding_ = false;
};

// The X screen saver of the display named `displayName` (as XOpenDisplay
// takes it).
std::unique_ptr<ScreenKeeper> xScreenSaverKeeper(const std::string& displayName);
// The desktop's idle inhibitor on the bus at `busAddress` (a D-Bus address);
// empty: there is no session bus.
std::unique_ptr<ScreenKeeper> desktopIdleKeeper(const std::string& busAddress);
// The session bus's address: DBUS_SESSION_BUS_ADDRESS, or the socket "bus"
// in XDG_RUNTIME_DIR where one is there (as systemd's user sessions have it);
// empty when neither.
std::string sessionBusAddress();

// The piece's own hold: the window's display and the session bus. Window
// thread, with the window's GL context current; again after releaseScreen
// (the window made full screen again).
void holdScreen();
// Any thread; a stop step.
void releaseScreen();
