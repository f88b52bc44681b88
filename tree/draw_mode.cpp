/*
 * Holds three drawing settings, each in a function-local static filled from its environment
 * variable on first use. Getters and setters share that static, so a setter called first still
 * reads the environment, then overwrites it. Later changes to the environment have no effect.
 */
#include "tree/draw_mode.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
DrawMode& mode() {
  static DrawMode m = drawModeFrom(std::getenv("ARBORVANCE_DRAW"));
  return m;
}

bool& outlines() {
  static bool o = [] {
    const char* bark = std::getenv("ARBORVANCE_BARK");
    return !(bark != nullptr && std::strcmp(bark, "tubes") == 0);
  }();
  return o;
}

float& plainBelow() {
  static float pixels = plainLeafPixelsFrom(std::getenv("ARBORVANCE_PLAIN_LEAVES"));
  return pixels;
}
}  // namespace

DrawMode drawModeFrom(const char* value) {
  return value != nullptr && std::strcmp(value, "immediate") == 0 ? DrawMode::immediate
                                                                    : DrawMode::batched;
}

DrawMode drawMode() { return mode(); }
void setDrawMode(DrawMode m) { mode() = m; }

bool barkOutlines() { return outlines(); }
void setBarkOutlines(bool o) { outlines() = o; }

float plainLeafPixelsFrom(const char* value) {
  if (value == nullptr || *value == '\0') return 0.0f;
  char* end = nullptr;
  const double pixels = std::strtod(value, &end);
  // "2.5" gives 2.5, while "3px" stops at the p and gives 0. strtod also accepts "inf" and "nan",
  // hence the finite test.
  if (*end != '\0' || !std::isfinite(pixels) || pixels < 0 || pixels > 100) return 0.0f;
  return static_cast<float>(pixels);
}

float plainLeafPixels() { return plainBelow(); }
void setPlainLeafPixels(float pixels) { plainBelow() = pixels; }
