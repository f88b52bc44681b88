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

struct Frame {
  Vec side, trueUp, forward;
};
Frame lookAtFrame(Vec eye, Vec to, Vec up) {
  const Vec forward = unit(to - eye);
  const Vec side = unit(cross(forward, up));
  return {side, cross(side, forward), forward};
}
// Rᵀ v: an eye-space vector of the look-at in its model coordinates.
Vec back(const Frame& f, Vec v) { return v.x * f.side + v.y * f.trueUp + (-v.z) * f.forward; }
pt3d point(Vec v) {
  return pt3d(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

}  // namespace

// A look-at is R (rows: side, true up, backward) after a move by -eye, so
// its inverse takes an eye-space point p to eye + Rᵀ p. The base look-at's
// eye sits at `base` in the current look-at's eye space.
pt3d composedEye(pt3d base, pt3d current, pt3d to, pt3d up) {
  const Frame f = lookAtFrame(vec(current), vec(to), vec(up));
  return point(vec(current) + back(f, vec(base)));
}

// The base look-at's forward, seen from the current look-at's eye space.
pt3d composedForward(pt3d base, pt3d current, pt3d to, pt3d up) {
  const Frame first = lookAtFrame(vec(base), vec(to), vec(up));
  const Frame second = lookAtFrame(vec(current), vec(to), vec(up));
  return point(back(second, first.forward));
}
