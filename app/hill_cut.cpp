#include "app/hill_cut.h"

#include <algorithm>
#include <utility>

namespace {

// A half-plane k·(x or y) >= k·limit: on x when onX, keeping the side where
// the coordinate times `sign` is at least limit times `sign`.
struct HalfPlane {
  bool onX;
  float sign, limit;
  float distance(const FanPoint& p) const { return sign * ((onX ? p.x : p.y) - limit); }
};

// The point of the edge p-q on the plane's line, worked out from the edge's
// ends in one fixed order, so both triangles sharing the edge get it alike.
FanPoint crossing(FanPoint p, FanPoint q, const HalfPlane& h) {
  if (q.x < p.x || (q.x == p.x && q.y < p.y)) std::swap(p, q);
  const float dp = h.distance(p), dq = h.distance(q);
  const float f = dp / (dp - dq);
  FanPoint r{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.s + f * (q.s - p.s),
             p.t + f * (q.t - p.t)};
  // On the line exactly, whatever the rounding.
  (h.onX ? r.x : r.y) = h.limit;
  return r;
}

std::vector<FanPoint> clip(const std::vector<FanPoint>& polygon, const HalfPlane& h) {
  std::vector<FanPoint> kept;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const FanPoint& p = polygon[i];
    const FanPoint& q = polygon[(i + 1) % polygon.size()];
    const bool pIn = h.distance(p) >= 0, qIn = h.distance(q) >= 0;
    if (pIn) kept.push_back(p);
    if (pIn != qIn) kept.push_back(crossing(p, q, h));
  }
  return kept;
}

void appendFan(const std::vector<FanPoint>& polygon, std::vector<FanPoint>& out) {
  for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
    out.push_back(polygon[0]);
    out.push_back(polygon[i]);
    out.push_back(polygon[i + 1]);
  }
}

}  // namespace

void cutHiddenBelow(const FanPoint& a, const FanPoint& b, const FanPoint& c, float halfWidth,
                    float hiddenDownTo, std::vector<FanPoint>& out) {
  // A triangle wholly inside one region, as nearly all of them are, is
  // kept whole or left out without the clipping's lists: what the clipping
  // would give, in the same order.
  if (hiddenDownTo < 0.0f) {
    const float top = std::max({a.y, b.y, c.y}), bottom = std::min({a.y, b.y, c.y});
    const float right = std::max({a.x, b.x, c.x}), left = std::min({a.x, b.x, c.x});
    const bool inBand = bottom > hiddenDownTo && top < 0.0f;
    if (bottom > 0.0f || top < hiddenDownTo || (inBand && (left > halfWidth || right < -halfWidth))) {
      out.insert(out.end(), {a, b, c});
      return;
    }
    if (inBand && left > -halfWidth && right < halfWidth) return;
  }
  const std::vector<FanPoint> triangle = {a, b, c};
  appendFan(clip(triangle, HalfPlane{false, 1, 0}), out);
  appendFan(clip(triangle, HalfPlane{false, -1, hiddenDownTo}), out);
  const std::vector<FanPoint> band =
      clip(clip(triangle, HalfPlane{false, -1, 0}), HalfPlane{false, 1, hiddenDownTo});
  appendFan(clip(band, HalfPlane{true, 1, halfWidth}), out);
  appendFan(clip(band, HalfPlane{true, -1, -halfWidth}), out);
}
