// Buffer objects are past GL 1.1: their entry points come through libepoxy.
#include <epoxy/gl.h>

#include <cstddef>

#include "tree/batch_draw.h"

namespace {

constexpr GLsizei kStride = sizeof(BatchVertex);
constexpr std::size_t kColourOffset = offsetof(BatchVertex, r);

// The highest buffer name glGenBuffers has given, for liveBufferNames.
GLuint highestName = 0;

// Asked once and remembered, so the first call needs a current GL context. Epoxy gives the version
// as ten times the major plus the minor: 15 is GL 1.5.
bool haveBufferObjects() {
  static const bool have =
      epoxy_gl_version() >= 15 || epoxy_has_gl_extension("GL_ARB_vertex_buffer_object");
  return have;
}

// The pointers are addresses in memory while no buffer is bound, and byte offsets into the bound
// buffers otherwise; the caller's bindings decide which.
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
  if (batch.empty()) return;
  const BatchVertex* v = batch.vertices.data();
  drawElements(&v->x, &v->r, static_cast<GLsizei>(batch.indices.size()), batch.indices.data());
}

bool keepInBuffers(KeptBark& kept, const Batch& bark) {
  if (!haveBufferObjects()) return false;
  // The two names are made on the first call and reused afterwards, as glBufferData replaces the
  // old contents. The caller sets depth and inBuffers itself.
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
  // Unbinding matters: with a buffer still bound, drawBatch's memory addresses would be read as
  // offsets.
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
  // A count of zero covers both an empty bark and a KeptBark that was never filled or has been
  // released.
  if (kept.indexCount == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, kept.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, kept.indexBuffer);
  // A null vertex pointer is offset 0 here, so x must stay the first member of BatchVertex; the
  // colours start at r.
  drawElements(nullptr, reinterpret_cast<const void*>(kColourOffset), kept.indexCount, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void releaseKept(KeptBark& kept) {
  if (kept.vertexBuffer != 0) {
    const GLuint names[2] = {kept.vertexBuffer, kept.indexBuffer};
    glDeleteBuffers(2, names);
  }
  // Resetting everything also returns depth to -1 and the count to 0, so a later drawKept draws
  // nothing and a second release deletes nothing.
  kept = KeptBark();
}

int liveBufferNames() {
  if (!haveBufferObjects()) return 0;
  int live = 0;
  // Name 0 is never a buffer, so the scan starts at 1; deleted names fail glIsBuffer and drop out
  // of the count.
  for (GLuint name = 1; name <= highestName; ++name)
    if (glIsBuffer(name)) ++live;
  return live;
}
