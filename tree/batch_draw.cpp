// Buffer objects are past GL 1.1: their entry points come through libepoxy.
#include <epoxy/gl.h>

#include <cmath>
#include <cstddef>

#include "tree/batch_draw.h"

namespace {

constexpr GLsizei kStride = sizeof(BatchVertex);
// Doubles as a fake pointer: with a buffer bound, GL takes the colour pointer as this many bytes
// into it.
constexpr std::size_t kColourOffset = offsetof(BatchVertex, r);

// The highest buffer name glGenBuffers has given, for liveBufferNames.
GLuint highestName = 0;

bool haveBufferObjects() {
  // Asked once and remembered, so the first call needs a current GL context. 15 is GL 1.5, where
  // buffer objects became core.
  static const bool have =
      epoxy_gl_version() >= 15 || epoxy_has_gl_extension("GL_ARB_vertex_buffer_object");
  return have;
}

// Both pointers and `indices` are memory addresses while no buffer is bound, and byte offsets
// while one is.
void drawElements(const void* vertices, const void* colours, GLsizei count, const void* indices) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, kStride, vertices);
  glColorPointer(4, GL_FLOAT, kStride, colours);
  glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void drawBatch(const Batch& batch) {
  // An empty batch may have a null data(), which must not be dereferenced for the pointers below.
  if (batch.empty()) return;
  const BatchVertex* v = batch.vertices.data();
  drawElements(&v->x, &v->r, static_cast<GLsizei>(batch.indices.size()), batch.indices.data());
}

// With a 90 degree field p[5] is 1, so a viewport 600 high gives 300 pixels at unit distance. That
// field is written even when the result is false; the eye is not.
bool barkViewNow(BarkView& view) {
  GLfloat m[16], p[16];
  GLint viewport[4];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // A perspective projection scales y by the cotangent of half the field
  // of view, over half the viewport's height.
  view.pixelsAtUnitDistance = std::fabs(p[5]) * 0.5f * static_cast<float>(viewport[3]);
  // The model-view is affine: the eye, at the origin of eye space, is at
  // -R^-1 t in the model's frame, R the upper 3 x 3 and t the translation.
  const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // Written as a negation so that a NaN determinant is refused too. A uniform scale s gives s
  // cubed, so scales below about 0.0001 fail.
  if (!(std::fabs(det) > 1e-12)) return false;
  const double t[3] = {-m[12], -m[13], -m[14]};
  // The adjugate over the determinant, row by row. With no rotation and a translation of (0, 0,
  // -5), the eye comes out at (0, 0, 5).
  const double inv[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                         (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                         (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
  for (int k = 0; k < 3; ++k)
    view.eye[k] = static_cast<float>(inv[3 * k] * t[0] + inv[3 * k + 1] * t[1] + inv[3 * k + 2] * t[2]);
  return true;
}

bool keepInBuffers(KeptBark& kept, const Batch& bark) {
  if (!haveBufferObjects()) return false;
  // Names are made once, as a pair; a later bark reuses them and glBufferData replaces the
  // contents.
  if (kept.vertexBuffer == 0) {
    GLuint names[2];
    glGenBuffers(2, names);
    kept.vertexBuffer = names[0];
    kept.indexBuffer = names[1];
    for (GLuint name : names)
      if (name > highestName) highestName = name;
  }
  glBindBuffer(GL_ARRAY_BUFFER, kept.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bark.vertices.size() * sizeof(BatchVertex)),
               bark.vertices.data(), GL_STATIC_DRAW);
  // Left bound, this buffer would turn drawBatch's memory addresses into offsets.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, kept.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(bark.indices.size() * sizeof(std::uint32_t)),
               bark.indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  kept.indexCount = static_cast<int>(bark.indices.size());
  return true;
}

void drawKept(const KeptBark& kept) {
  if (kept.indexCount == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, kept.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, kept.indexBuffer);
  // The null vertex pointer means byte 0, so x has to stay the first member of BatchVertex.
  drawElements(nullptr, reinterpret_cast<const void*>(kColourOffset), kept.indexCount, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void releaseKept(KeptBark& kept) {
  if (kept.vertexBuffer != 0) {
    const GLuint names[2] = {kept.vertexBuffer, kept.indexBuffer};
    glDeleteBuffers(2, names);
  }
  // Zeroed names make a second release harmless and have keepInBuffers generate new ones.
  kept = KeptBark();
}

int liveBufferNames() {
  if (!haveBufferObjects()) return 0;
  int live = 0;
  // Names start at 1, as 0 means no buffer. A generated name counts only once it has been bound.
  for (GLuint name = 1; name <= highestName; ++name)
    if (glIsBuffer(name)) ++live;
  return live;
}
