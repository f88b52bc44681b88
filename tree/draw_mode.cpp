/*
 * Holds the drawing mode in a function-local static: the first get or set reads the environment,
 * and later changes to the variable go unnoticed.
 */
#include "tree/draw_mode.h"

#include <cstdlib>
#include <cstring>

namespace {
DrawMode& mode() {
  static DrawMode m = drawModeFrom(std::getenv("ARBORVANCE_DRAW"));
  return m;
}
}  // namespace

DrawMode drawModeFrom(const char* value) {
  return value != nullptr && std::strcmp(value, "immediate") == 0 ? DrawMode::immediate
                                                                    : DrawMode::batched;
}

DrawMode drawMode() { return mode(); }
void setDrawMode(DrawMode m) { mode() = m; }
