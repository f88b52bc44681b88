// A GL context with no display server and no window: EGL on Mesa's
// surfaceless platform, a compatibility profile (the scene is drawn with
// the fixed-function pipeline), current on the calling thread, which does
// all of the render's drawing. Pictures go into a framebuffer object
// (render/frame_readback.h), never to a screen.
#pragma once

#include <string>

class EglContext {
 public:
  // Throws a StartupError (core/failure.h), status 1, with one line that
  // names what is missing: EGL, its surfaceless platform, a GL context.
  EglContext();
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  // GL's renderer and version, as it names them.
  std::string describe() const;

 private:
  void* display = nullptr;
  void* context = nullptr;
};
