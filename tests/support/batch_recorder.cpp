// The recording GL's stand-in for tree/batch_draw.cpp: every batch drawn
// lands in the recorder's vertices, in eye space through the model-view of
// the call, as three vertices per triangle of a GL_TRIANGLES draw. Kept
// bark is copied here under a buffer name of its own.
#include <GL/gl.h>

#include <cmath>
#include <map>

#include "tests/support/gl_recorder.h"
#include "tree/batch_draw.h"

namespace {

std::map<unsigned, Batch>& keptBatches() {
  static std::map<unsigned, Batch> kept;
  return kept;
}

void recordTriangles(const char* name, const Batch& batch) {
  glrec::recordCall(name, {static_cast<double>(batch.triangles())});
  for (std::uint32_t i : batch.indices) {
    const BatchVertex& v = batch.vertices[i];
    glrec::recordVertex(v.x, v.y, v.z, {v.r, v.g, v.b, v.a}, GL_TRIANGLES);
  }
}

}  // namespace

void drawBatch(const Batch& batch) {
  if (!batch.empty()) recordTriangles("drawBatch", batch);
}

// The recording GL keeps no matrices to invert: the bark is drawn as whole
// tubes, unless a test has placed the eye. Its pictures are 750 pixels
// high with a field of view of 45 degrees.
bool barkViewNow(BarkView& view) {
  const glrec::Vec3* placed = glrec::placedEye();
  if (placed == nullptr) return false;
  view.eye[0] = static_cast<float>(placed->x);
  view.eye[1] = static_cast<float>(placed->y);
  view.eye[2] = static_cast<float>(placed->z);
  view.pixelsAtUnitDistance = static_cast<float>(375 / std::tan(M_PI / 8));
  return true;
}

bool keepInBuffers(KeptBark& kept, const Batch& bark) {
  static unsigned nextName = 1;
  glrec::recordCall("keepInBuffers", {static_cast<double>(bark.triangles())});
  if (kept.vertexBuffer == 0) {
    kept.vertexBuffer = nextName++;
    kept.indexBuffer = nextName++;
  }
  keptBatches()[kept.vertexBuffer] = bark;
  kept.indexCount = static_cast<int>(bark.indices.size());
  return true;
}

void releaseKept(KeptBark& kept) {
  if (kept.vertexBuffer != 0) {
    glrec::recordCall("releaseKept", {static_cast<double>(kept.vertexBuffer)});
    keptBatches().erase(kept.vertexBuffer);
  }
  kept = KeptBark();
}

// Each kept bark holds a vertex and an index buffer.
int liveBufferNames() { return 2 * static_cast<int>(keptBatches().size()); }

void drawKept(const KeptBark& kept) {
  if (kept.indexCount == 0) return;
  recordTriangles("drawKept", keptBatches()[kept.vertexBuffer]);
}
