// Where the render draws and how its pictures come back: a framebuffer
// object of the film's size (colour and depth, as the window has), bound
// for drawing, and each finished picture read back as RGBA bytes, bottom
// row first, as GL keeps them. An EGL context (render/egl_context.h) must
// be current on the calling thread, the only one that uses it.
//
// The render reads without waiting: the pictures are drawn into two
// framebuffers in turn, so each is read only once the next one is drawn
// (a software GL such as llvmpipe rasterizes the first on its threads
// meanwhile, and copies its pixels at once when read), into one of a ring
// of pixel buffers, which a GL with a GPU fills in its own time; the
// buffer is mapped a frame later still. A mapped buffer's bytes are plain
// memory, which the shipper's thread may read (render/frame_shipper.h)
// until it is unmapped here.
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

  // The framebuffers drawn into in turn, and the ring's pixel buffers,
  // each unmapped or mapped.
  static constexpr int kFramebuffers = 2;
  static constexpr int kBuffers = 3;
  // Draws into framebuffer `f` from now on (the first is bound at first).
  void drawInto(int f);
  // Reads the picture drawn into framebuffer `f` into pixel buffer `b`
  // (unmapped), in GL's own time.
  void readInto(int f, int b);
  // Waits until buffer `b` is filled and maps it: its rgbaBytes() bytes
  // stay where they are until unmap(b). Null if GL cannot map it.
  const unsigned char* map(int b);
  void unmap(int b);

 private:
  int width;
  int height;
  unsigned framebuffers[kFramebuffers] = {0, 0};
  unsigned renderbuffers[2 * kFramebuffers] = {0, 0, 0, 0};  // colour, depth of each
  unsigned pixelBuffers[kBuffers] = {0, 0, 0};
  bool mapped[kBuffers] = {false, false, false};
};
