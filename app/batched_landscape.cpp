#include "app/batched_landscape.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/globals.h"
#include "view/window.h"

namespace {

constexpr int kSide = 256;  // the cloud image's size (sky/clouds.h)
constexpr float kLayerAlpha = 0.08f;
// Below this eye height the near plane (0.1) could cut away the ground
// that hides the wall's lower half.
constexpr float kLowestHidingEye = 0.2f;

// The cloud image blended over one colour at one alpha, as GL blends a
// fragment of it over that colour; filtered as the cloud texture is. Into
// the texture `name`, made first when 0.
void makeBlended(GLuint& name, const float under[3], float alpha) {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 3);
  const auto* cloud = reinterpret_cast<const std::uint8_t*>(&texture[0][0][0]);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // The colour as the framebuffer holds it, in eight bits.
    const float below = std::round(under[i % 3] * 255.0f);
    pixels[i] = static_cast<std::uint8_t>(std::lround(below * (1 - alpha) + cloud[i] * alpha));
  }
  if (name == 0) glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSide, kSide, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Made once from the cloud image, on the first batched frame after it was
// uploaded; made again, in the same textures, should it be uploaded again.
struct BlendedTextures {
  unsigned cloud = 0;  // the cloud texture they were made from
  GLuint ground = 0, sky = 0;
};

const BlendedTextures& blendedTextures() {
  static BlendedTextures t;
  if (t.cloud != ID[0] || t.ground == 0) {
    const float white[3] = {1.0f, 1.0f, 1.0f};
    makeBlended(t.ground, white, kLayerAlpha);
    makeBlended(t.sky, kClearColour, kLayerAlpha);
    t.cloud = ID[0];
  }
  return t;
}

}  // namespace

unsigned groundOverWhite() { return blendedTextures().ground; }
unsigned skyOverClearColour() { return blendedTextures().sky; }

// Nothing lies behind the wall (z -10) from an eye in front of it, and the
// ground layer lies 0.001 above the ground.
bool layersLieOverOneColour(float, float y, float z) { return y > 0.001f && z > -10.0f; }

// The line from the eye to a point of the plane below the ground crosses
// the ground's plane at the fraction f = y / (y - py) of the way. With the
// eye's x within the square, the crossing's x is too; its z lies between
// the eye's and the plane's, so inside the square but for an eye beyond the
// near edge (z > 10), where f must be at least k = (z - 10) / (z - planeZ):
// down to py = -y (1 - k) / k.
float groundHidesDownTo(float planeZ, float x, float y, float z) {
  const float inside = kGroundHalfWidth - 0.001f;
  if (!(y > kLowestHidingEye && std::fabs(x) < inside && z > planeZ)) return 0.0f;
  if (z <= kGroundHalfWidth) return -1e9f;
  const double k = (z - kGroundHalfWidth) / (static_cast<double>(z) - planeZ);
  // A hundredth short of the bound, for the rounding of the pixels' rays.
  return static_cast<float>(-0.99 * y * (1 - k) / k);
}
