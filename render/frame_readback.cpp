// Framebuffer objects are past GL 1.1: their entry points come through
// libepoxy, whose header goes before any other GL header.
#include <epoxy/gl.h>

#include "render/frame_readback.h"

#include <algorithm>
#include <string>

#include "core/failure.h"
#include "view/window.h"

namespace {

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

[[noreturn]] void refuse(int width, int height, const std::string& why) {
  throw StartupError("arborvance: cannot render at " + sizeText(width, height) + ": " + why + "\n");
}

}  // namespace

void setFilmScene(int width, int height) {
  setSceneState();
  setView(width, height, fieldOfViewKeepingFraming(width, height));
}

// Needs a current GL context. The size is checked against the film's own limit and then the GL's
// before any object is made; each refusal is a StartupError.
FrameReadback::FrameReadback(int w, int h) : width(w), height(h) {
  if (width > kMostFilmWidth || height > kMostFilmHeight)
    refuse(width, height, "the largest film is " + sizeText(kMostFilmWidth, kMostFilmHeight));
  GLint most = 0;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &most);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // One renderbuffer limit holds for both sides, while the viewport has one for each. With 16384
  // for renderbuffers and a viewport of 16384 by 8192, the line names 16384x8192.
  if (width > most || height > most || width > viewport[0] || height > viewport[1])
    refuse(width, height, "the GL draws at most " + sizeText(std::min(most, viewport[0]), std::min(most, viewport[1])));

  glGenRenderbuffers(2 * kFramebuffers, renderbuffers);
  glGenFramebuffers(kFramebuffers, framebuffers);
  // Counting down leaves framebuffer 0 bound for drawing and reading: the first frame is drawn
  // before any drawInto(), and is later read from framebuffer 0. Framebuffer f owns renderbuffers
  // 2f (colour) and 2f + 1 (depth and stencil).
  for (int f = kFramebuffers - 1; f >= 0; --f) {
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[2 * f]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[2 * f + 1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[f]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[2 * f]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[2 * f + 1]);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The error catches storage the GL could not allocate, the status a combination it cannot draw
    // into.
    if (glGetError() != GL_NO_ERROR || status != GL_FRAMEBUFFER_COMPLETE)
      refuse(width, height, "the GL cannot make a picture of that size");
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  }

  glGenBuffers(kBuffers, pixelBuffers);
  for (unsigned buffer : pixelBuffers) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(rgbaBytes()), nullptr, GL_STREAM_READ);
  }
  // While a pack buffer is bound, glReadPixels takes its pointer as an offset into it, so
  // readRgba() needs none bound.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  if (glGetError() != GL_NO_ERROR) refuse(width, height, "the GL has no room for the pictures read back");
}

// Runs while the context is still current: the render declares the context first, so it is
// destroyed last.
FrameReadback::~FrameReadback() {
  for (int b = 0; b < kBuffers; ++b) unmap(b);
  glDeleteBuffers(kBuffers, pixelBuffers);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(kFramebuffers, framebuffers);
  glDeleteRenderbuffers(2 * kFramebuffers, renderbuffers);
}

// Reads the framebuffer bound for reading into 4 * width * height bytes of the caller's, waiting
// until the picture is drawn.
void FrameReadback::readRgba(unsigned char* rgba) {
  // Rows of four bytes a pixel are whole words: no padding either way.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void FrameReadback::drawInto(int f) { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[f]); }

// The null pointer is offset 0 in buffer b, so the call need not wait for the pixels. Buffer b
// must be unmapped by then, or the GL refuses the read.
void FrameReadback::readInto(int f, int b) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[f]);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffers[b]);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

// Waits for the read into b if it is still under way. The pointer holds until unmap(b); null means
// the mapping failed, and b then counts as unmapped.
const unsigned char* FrameReadback::map(int b) {
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffers[b]);
  void* bytes = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(rgbaBytes()), GL_MAP_READ_BIT);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  mapped[b] = bytes != nullptr;
  return static_cast<const unsigned char*>(bytes);
}

void FrameReadback::unmap(int b) {
  if (!mapped[b]) return;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffers[b]);
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  mapped[b] = false;
}
