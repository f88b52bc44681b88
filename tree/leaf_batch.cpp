#include <cstdint>

#include "tree/leaf.h"
#include "tree/leaf_shape.h"
#include "tree/tree_batch.h"

// The chain of Leaf::move and Leaf::draw, from the stem outwards, computed
// here rather than on GL's stack.
void Leaf::moveInto(float g, const Mat4& stem, Batch& out, int swingSteps, bool ribs) {
  if (static_cast<double>(g) >= 0.2) done = true;

  Mat4 m = stem;
  if (!done) m = m * scaling(5 * g, 5 * g, 5 * g);
  m = m * rotation(swingAngle, 0, 1, 0) * rotation(yaw, 0, 1, 0) * scaling(0.4f, 0.4f, 0.4f);

  // Each outline a fan of triangles, as GL splits a polygon.
  std::uint32_t first = static_cast<std::uint32_t>(out.vertices.size());
  for (const BladeVertex& v : kBlade) out.add(m, v.p.x, v.p.y, v.p.z, v.r, v.g, v.b);
  out.addFan(first, 8);
  if (!ribs) {
    advanceSwing(swingSteps);
    return;
  }

  first = static_cast<std::uint32_t>(out.vertices.size());
  const float* colour = kRibEdge;
  for (int i = 0; i < 8; ++i) {
    if (i == 0 || i == 4) colour = kRibEdge;
    if (i == 2) colour = kRibMiddle;
    const RibPoint& p = kRibFront[i];
    out.add(m, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
            colour[0], colour[1], colour[2]);
  }
  out.addFan(first, 8);

  first = static_cast<std::uint32_t>(out.vertices.size());
  for (const RibPoint& p : kRibBack)
    out.add(m, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
            colour[0], colour[1], colour[2]);
  out.addFan(first, 8);

  advanceSwing(swingSteps);
}
