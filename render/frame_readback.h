// Where the render draws and how its pictures come back: a framebuffer
// object of the film's size (colour and depth, as the window has), bound
// for drawing, and each finished picture read back as RGBA bytes, bottom
// row first, as GL keeps them. An EGL context (render/egl_context.h) must
// be current on the calling thread, the only one that uses it.
#pragma once

#include <cstddef>

// The largest film, as large as 8K television: past it a frame of RGBA
// bytes alone would be above 132 MB.
constexpr int kMostFilmWidth = 7680;
constexpr int kMostFilmHeight = 4320;

// The GL state a frame relies on, and the view for a picture of this size
// that keeps the window's framing (view/window.h): what the render sets
// once its context is current, before the first frame.
void setFilmScene(int width, int height);

class FrameReadback {
 public:
  // Throws a StartupError (core/failure.h), status 1, with one line, for a
  // size above the largest film or one the GL cannot make.
  FrameReadback(int width, int height);
  ~FrameReadback();
  FrameReadback(const FrameReadback&) = delete;
  FrameReadback& operator=(const FrameReadback&) = delete;

  std::size_t rgbaBytes() const { return static_cast<std::size_t>(width) * height * 4; }
  // Waits until the picture drawn so far is finished, and copies it into
  // `rgba`, rgbaBytes() long.
  void readRgba(unsigned char* rgba);

 private:
  int width;
  int height;
  unsigned framebuffer = 0;
  unsigned renderbuffers[2] = {0, 0};  // colour, depth
};
