/*
 * Makes a desktop OpenGL context current on the constructing thread with no window or display
 * server, through EGL's surfaceless platform. The constructor climbs from display to config to
 * context, and a step that fails ends in a StartupError. A constructor that throws gets no
 * destructor call, so the failing branches themselves release what was initialised or created by
 * then. With no surface bound there is no default framebuffer to draw to.
 */
#include "render/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "core/failure.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw StartupError("arborvance: cannot render without a display: " + what + "\n");
}

std::string eglError() {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string("EGL error ") + code;
}

bool hasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t n = std::strlen(name);
  // A hit counts only as a whole word, because one extension's name may begin another's: looking
  // for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by '_'
  // and passed over, the second ends the list and matches.
  for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

}  // namespace

EglContext::EglContext() {
  // The client extensions, asked of no display; null when EGL has none.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!hasExtension(client, "EGL_MESA_platform_surfaceless"))
    fail("EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless; Mesa's libegl1 has it)");
  EGLDisplay dpy = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY) fail("no surfaceless EGL display (" + eglError() + ")");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(dpy, &major, &minor)) fail("EGL does not start (" + eglError() + ")");
  display = dpy;
  if (!hasExtension(eglQueryString(dpy, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
    eglTerminate(dpy);
    fail("EGL cannot make a context current without a surface (EGL_KHR_surfaceless_context)");
  }
  // Any kind of surface, or none: the pictures go to a framebuffer object.
  const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // eglChooseConfig may succeed with no match, so the count is tested too. The API is bound first
  // because eglCreateContext follows that binding, which starts out as OpenGL ES.
  if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(dpy, wanted, &config, 1, &configs) || configs < 1) {
    eglTerminate(dpy);
    fail("EGL offers no desktop GL (" + eglError() + ")");
  }
  // Without this mask EGL defaults to the core profile, which lacks the legacy GL functions.
  const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
  EGLContext made = eglCreateContext(dpy, config, EGL_NO_CONTEXT, attributes);
  if (made == EGL_NO_CONTEXT) {
    eglTerminate(dpy);
    fail("no compatibility-profile GL context (" + eglError() + ")");
  }
  context = made;
  if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, made)) {
    eglDestroyContext(dpy, made);
    eglTerminate(dpy);
    fail("the GL context cannot be made current (" + eglError() + ")");
  }
}

EglContext::~EglContext() {
  // Unbound first, since EGL defers destroying a context while it is current.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
  eglTerminate(display);
}

std::string EglContext::describe() const {
  // glGetString returns null when it fails, for instance with no context current, and a
  // std::string must not be built from null.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(renderer != nullptr ? renderer : "?") + ", GL " + (version != nullptr ? version : "?");
}
