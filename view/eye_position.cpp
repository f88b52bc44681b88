#include "view/eye_position.h"

#include <cmath>

namespace {

struct Vec {
  double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a) {
  const double n = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return n > 0 ? (1.0 / n) * a : a;
}
Vec vec(pt3d p) { return {p.getX(), p.getY(), p.getZ()}; }

}  // namespace

// A look-at is R (rows: side, true up, backward) after a move by -eye, so
// its inverse takes an eye-space point p to eye + Rᵀ p. The base look-at's
// eye sits at `base` in the current look-at's eye space.
pt3d composedEye(pt3d base, pt3d current, pt3d to, pt3d up) {
  const Vec eye = vec(current);
  const Vec forward = unit(vec(to) - eye);
  const Vec side = unit(cross(forward, vec(up)));
  const Vec trueUp = cross(side, forward);
  const Vec b = vec(base);
  const Vec p = eye + b.x * side + b.y * trueUp + (-b.z) * forward;
  return pt3d(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}
