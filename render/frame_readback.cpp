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

// Needs a current GL context. The size is checked against the film's own limit, then the GL's,
// before any storage is asked for. The framebuffer is left bound, so drawing that follows lands in
// it.
FrameReadback::FrameReadback(int w, int h) : width(w), height(h) {
  if (width > kMostFilmWidth || height > kMostFilmHeight)
    refuse(width, height, "the largest film is " + sizeText(kMostFilmWidth, kMostFilmHeight));
  GLint most = 0;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &most);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // Both limits apply to each side: with renderbuffers up to 16384 and a viewport up to 8192, a
  // width of 10000 is refused and the message names 8192.
  if (width > most || height > most || width > viewport[0] || height > viewport[1])
    refuse(width, height, "the GL draws at most " + sizeText(std::min(most, viewport[0]), std::min(most, viewport[1])));

  // The first renderbuffer holds the colours that are read back; the second packs depth and
  // stencil together.
  glGenRenderbuffers(2, renderbuffers);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // A failed allocation shows up as a GL error, an unusable pairing of attachments as an
  // incomplete status, so both are looked at.
  if (glGetError() != GL_NO_ERROR || status != GL_FRAMEBUFFER_COMPLETE)
    refuse(width, height, "the GL cannot make a picture of that size");
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
}

// The context must still be current here, which is why FilmRender::run() declares its EglContext
// before this object.
FrameReadback::~FrameReadback() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(2, renderbuffers);
}

// `rgba` must hold width * height * 4 bytes, 8294400 at 1920x1080. The call returns only once GL
// has finished the picture, and rows arrive from the bottom up.
void FrameReadback::readRgba(unsigned char* rgba) {
  // Rows of four bytes a pixel are whole words: no padding either way.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
