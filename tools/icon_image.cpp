/*
 * Paints a square picture in memory and returns it as opaque 8-bit RGBA. Shapes go onto a canvas
 * of float colours from back to front: sky, hill, flat snow, then a tree drawn by recursion, so a
 * later shape covers the earlier ones. Strokes and the hill work out how much of a pixel they
 * cover and mix their colour in by that share, which smooths their edges. Positions and lengths
 * are fractions of the icon's size.
 */
#include "tools/icon_image.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
  float r, g, b;
};

// The piece's own colours: its clear colour, the snow, the bark.
constexpr Colour kSky = {0.5f, 0.69f, 0.99f};
constexpr Colour kSnow = {1.0f, 1.0f, 1.0f};
constexpr Colour kBark = {0.3f, 0.2f, 0.0f};
constexpr Colour kLeaf = {0.25f, 0.55f, 0.2f};

constexpr double kBranchAngle = 25.0 * M_PI / 180.0;
constexpr double kShrink = 0.70710677;
constexpr int kLevels = 8;

class Canvas {
 public:
  explicit Canvas(int size) : size_(size), pixels_(static_cast<std::size_t>(size) * size) {}

  void fill(const Colour& c) { std::fill(pixels_.begin(), pixels_.end(), c); }

  // Covers the pixels whose centres lie within `radius` of the segment,
  // with a soft edge of one pixel.
  void stroke(double x0, double y0, double x1, double y1, double radius, const Colour& c) {
    // The box around the segment, widened for the soft edge, is clipped to the canvas here because
    // blend does no bounds check of its own.
    const int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - radius - 1)));
    const int right = std::min(size_ - 1, static_cast<int>(std::ceil(std::max(x0, x1) + radius + 1)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - radius - 1)));
    const int bottom = std::min(size_ - 1, static_cast<int>(std::ceil(std::max(y0, y1) + radius + 1)));
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        // t marks the nearest point on the segment, 0 at its start and 1 at its end. A segment of
        // no length takes 0 and becomes a round dot, which is how branch draws leaves.
        double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
        blend(x, y, c, static_cast<float>(std::clamp(radius + 0.5 - d, 0.0, 1.0)));
      }
    }
  }

  // The part of an ellipse above the line y = `below`, filled.
  void ellipse(double cx, double cy, double rx, double ry, double below, const Colour& c) {
    for (int y = 0; y < size_ && y + 0.5 < below; ++y) {
      for (int x = 0; x < size_; ++x) {
        const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
        const double edge = (1.0 - std::sqrt(u * u + v * v)) * std::min(rx, ry);
        blend(x, y, c, static_cast<float>(std::clamp(edge + 0.5, 0.0, 1.0)));
      }
    }
  }

  void rows(int from, const Colour& c) {
    for (int y = std::max(0, from); y < size_; ++y)
      for (int x = 0; x < size_; ++x) pixels_[index(x, y)] = c;
  }

  std::vector<unsigned char> rgba() const {
    std::vector<unsigned char> out;
    out.reserve(pixels_.size() * 4);
    for (const Colour& p : pixels_) {
      // Blending stays between two colours, so values keep within 0 to 1 without a clamp; the
      // sky's 0.69 becomes 176.
      for (float v : {p.r, p.g, p.b}) out.push_back(static_cast<unsigned char>(std::lround(v * 255.0f)));
      out.push_back(255);
    }
    return out;
  }

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * size_ + x; }
  void blend(int x, int y, const Colour& c, float a) {
    Colour& p = pixels_[index(x, y)];
    p = {p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a};
  }

  int size_;
  std::vector<Colour> pixels_;
};

// A branch from (x, y) in direction `angle` (0 is up), then its two children.
void branch(Canvas& canvas, double x, double y, double angle, double length, double radius, int level) {
  const double x1 = x + length * std::sin(angle);
  const double y1 = y - length * std::cos(angle);
  canvas.stroke(x, y, x1, y1, radius, kBark);
  // The trunk is level 1 and the recursion stops at level 8, after seven doublings: 128 leaf dots.
  if (level == kLevels) {
    canvas.stroke(x1, y1, x1, y1, std::max(1.0, radius * 2.2), kLeaf);
    return;
  }
  for (double turn : {-kBranchAngle, kBranchAngle})
    branch(canvas, x1, y1, angle + turn, length * kShrink, std::max(0.5, radius * kShrink), level + 1);
}

}  // namespace

std::vector<unsigned char> drawIcon(int size) {
  const double s = size;
  Canvas canvas(size);
  canvas.fill(kSky);
  const double ground = 0.82 * s;
  canvas.ellipse(0.5 * s, ground + 0.25 * s, 0.75 * s, 0.36 * s, ground, kSnow);
  // At size 48 ground is 39.36: the hill ends with row 38 and the snow starts at row 39, leaving
  // no gap.
  canvas.rows(static_cast<int>(ground), kSnow);
  branch(canvas, 0.5 * s, ground + 0.02 * s, 0.0, 0.24 * s, std::max(1.0, 0.028 * s), 1);
  return canvas.rgba();
}
