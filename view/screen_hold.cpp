#include "view/screen_hold.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <utility>

#include "view/window_system_errors.h"

ScreenHold::ScreenHold(std::vector<std::unique_ptr<ScreenKeeper>> keepers)
    : keepers_(std::move(keepers)), told_(keepers_.size(), false) {}

ScreenHold::~ScreenHold() { release(); }

void ScreenHold::hold(std::ostream& err) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (holding_) return;
  holding_ = true;
  for (std::size_t i = 0; i < keepers_.size(); ++i) {
    ScreenKeeper* keeper = keepers_[i].get();
    std::string why;
    switch (keeper->take(why)) {
      case ScreenKeeper::Outcome::held:
        held_.push_back(keeper);
        break;
      case ScreenKeeper::Outcome::absent:
        break;
      case ScreenKeeper::Outcome::failed:
        if (told_[i]) break;
        told_[i] = true;
        err << "arborvance: the screen may go dark: " << keeper->name() << " cannot be held off: " << why
            << '\n';
        break;
    }
  }
}

void ScreenHold::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  holding_ = false;
  while (!held_.empty()) {
    ScreenKeeper* keeper = held_.back();
    held_.pop_back();
    keeper->giveBack();
  }
}

namespace {

class XScreenSaverKeeper : public ScreenKeeper {
 public:
  explicit XScreenSaverKeeper(std::string displayName) : displayName_(std::move(displayName)) {}
  ~XScreenSaverKeeper() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  Outcome take(std::string& why) override {
    display_ = XOpenDisplay(displayName_.c_str());
    if (display_ == nullptr) {
      why = "the display " + displayName_ + " does not open a second time";
      return Outcome::failed;
    }
    // Lost with the window's display, it must not end the process from the
    // stop step that gives it back.
    outliveDisplay(display_);
    int event = 0, error = 0, major = 0, minor = 0;
    // Suspending came with version 1.1 of the extension.
    if (!XScreenSaverQueryExtension(display_, &event, &error) ||
        !XScreenSaverQueryVersion(display_, &major, &minor) || major < 1 || (major == 1 && minor < 1)) {
      why = "the X server has no screen-saver extension that suspends it";
      XCloseDisplay(display_);
      display_ = nullptr;
      return Outcome::failed;
    }
    XScreenSaverSuspend(display_, True);
    // The suspension stops the timers, the DPMS ones with them; a screen
    // that is already dark when the piece starts lights up again.
    XResetScreenSaver(display_);
    CARD16 level = 0;
    BOOL enabled = False;
    if (DPMSQueryExtension(display_, &event, &error) && DPMSCapable(display_) &&
        DPMSInfo(display_, &level, &enabled) && enabled && level != DPMSModeOn)
      DPMSForceLevel(display_, DPMSModeOn);
    XSync(display_, False);
    return Outcome::held;
  }

  void giveBack() override {
    XScreenSaverSuspend(display_, False);
    XCloseDisplay(display_);
    display_ = nullptr;
  }

  std::string name() const override { return "the X screen saver"; }

 private:
  std::string displayName_;
  Display* display_ = nullptr;
};

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
// Long enough for a busy desktop to answer, short enough that a service
// that hangs does not hold up the start or the end.
constexpr int kCallTimeoutMs = 2000;

class DesktopIdleKeeper : public ScreenKeeper {
 public:
  explicit DesktopIdleKeeper(std::string address) : address_(std::move(address)) {}
  ~DesktopIdleKeeper() override { close(); }

  Outcome take(std::string& why) override {
    if (address_.empty()) return Outcome::absent;
    DBusError error;
    dbus_error_init(&error);
    // A private connection: ours to close, and closing it ends the inhibit.
    connection_ = dbus_connection_open_private(address_.c_str(), &error);
    if (connection_ == nullptr) {
      // An address left over from a session that has gone: no bus runs.
      dbus_error_free(&error);
      return Outcome::absent;
    }
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    if (!dbus_bus_register(connection_, &error)) return fail(error, why);

    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "Inhibit");
    const char* application = "arborvance";
    const char* reason = "an audiovisual piece is playing";
    if (call == nullptr ||
        !dbus_message_append_args(call, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason,
                                  DBUS_TYPE_INVALID)) {
      if (call != nullptr) dbus_message_unref(call);
      why = "out of memory";
      close();
      return Outcome::failed;
    }
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, call, kCallTimeoutMs, &error);
    dbus_message_unref(call);
    if (reply == nullptr) {
      // No desktop service that blanks the screen: nothing to hold off.
      if (dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN) ||
          dbus_error_has_name(&error, DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        dbus_error_free(&error);
        close();
        return Outcome::absent;
      }
      return fail(error, why);
    }
    dbus_uint32_t cookie = 0;
    const bool answered = dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
    dbus_message_unref(reply);
    if (!answered) return fail(error, why);
    cookie_ = cookie;
    return Outcome::held;
  }

  void giveBack() override {
    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "UnInhibit");
    if (call != nullptr && dbus_message_append_args(call, DBUS_TYPE_UINT32, &cookie_, DBUS_TYPE_INVALID)) {
      DBusError error;
      dbus_error_init(&error);
      // Its answer is waited for so the call has left before the
      // connection closes; a refusal changes nothing, as the close that
      // follows ends the inhibit anyway.
      DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, call, kCallTimeoutMs, &error);
      if (reply != nullptr) dbus_message_unref(reply);
      dbus_error_free(&error);
    }
    if (call != nullptr) dbus_message_unref(call);
    close();
  }

  std::string name() const override { return "the desktop's idle timer (org.freedesktop.ScreenSaver)"; }

 private:
  Outcome fail(DBusError& error, std::string& why) {
    why = error.message != nullptr ? error.message : "no reason given";
    dbus_error_free(&error);
    close();
    return Outcome::failed;
  }

  void close() {
    if (connection_ == nullptr) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
  }

  std::string address_;
  DBusConnection* connection_ = nullptr;
  dbus_uint32_t cookie_ = 0;
};

}  // namespace

std::unique_ptr<ScreenKeeper> xScreenSaverKeeper(const std::string& displayName) {
  return std::make_unique<XScreenSaverKeeper>(displayName);
}

std::unique_ptr<ScreenKeeper> desktopIdleKeeper(const std::string& busAddress) {
  return std::make_unique<DesktopIdleKeeper>(busAddress);
}

std::string sessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::string();
  const std::string socket = std::string(runtime) + "/bus";
  struct stat status;
  if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return std::string();
  // D-Bus addresses escape every byte outside a small set as %XX.
  std::string escaped = "unix:path=";
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : socket) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string("-_/.\\*").find(static_cast<char>(c)) != std::string::npos) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 15];
    }
  }
  return escaped;
}

namespace {
// Made once the window is there; kept for the rest of the run, as the stop
// steps may reach it from any thread until the process ends.
ScreenHold* pieceHold = nullptr;
std::mutex pieceHoldMutex;
}  // namespace

void holdScreen() {
  std::lock_guard<std::mutex> lock(pieceHoldMutex);
  if (pieceHold == nullptr) {
    std::vector<std::unique_ptr<ScreenKeeper>> keepers;
    // Only its name is taken from the window library's connection, here on
    // the window thread that owns it.
    Display* window = glXGetCurrentDisplay();
    if (window != nullptr) keepers.push_back(xScreenSaverKeeper(DisplayString(window)));
    keepers.push_back(desktopIdleKeeper(sessionBusAddress()));
    pieceHold = new ScreenHold(std::move(keepers));
  }
  pieceHold->hold(std::cerr);
}

void releaseScreen() {
  std::lock_guard<std::mutex> lock(pieceHoldMutex);
  if (pieceHold != nullptr) pieceHold->release();
}
