// A private X server for tests that open a real window: Xvfb on a display
// number it picks itself, with DISPLAY pointed at it for this process. The
// screen is WIDTHxHEIGHTxDEPTH, large enough for the piece's window unless
// told otherwise; full screen takes its size.
#pragma once

#include <sys/types.h>

#include <string>

class XvfbServer {
 public:
  explicit XvfbServer(const char* screen = "1280x1024x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};
