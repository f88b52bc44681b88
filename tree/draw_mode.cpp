#include "tree/draw_mode.h"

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
}  // namespace

DrawMode drawModeFrom(const char* value) {
  return value != nullptr && std::strcmp(value, "immediate") == 0 ? DrawMode::immediate
                                                                    : DrawMode::batched;
}

DrawMode drawMode() { return mode(); }
void setDrawMode(DrawMode m) { mode() = m; }

bool barkOutlines() { return outlines(); }
void setBarkOutlines(bool o) { outlines() = o; }
