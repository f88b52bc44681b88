// Builds one asset of the piece:
//   arbor_make_assets <grass|fill|clockwork|whine|iconSIZE> <path>
// iconSIZE is the icon of the desktop entry, SIZE pixels square (PNG).
// Each file is made on its own, so that the build regenerates only the ones
// that are missing and leaves a file put in place by hand alone.
#include <stk/Stk.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/grass_image.h"
#include "tools/icon_image.h"
#include "tools/png_write.h"
#include "tools/sounds.h"
#include "tools/tga_write.h"

namespace {

constexpr unsigned kGrassSeed = 20240;

int usage() {
  std::fprintf(stderr, "usage: arbor_make_assets <grass|fill|clockwork|whine|iconSIZE> <path>\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string what = argv[1];
  const std::string path = argv[2];

  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "Could not create the folder %s: %s\n", folder.c_str(),
                 error.message().c_str());
    return 1;
  }

  if (what == "grass") {
    if (!writeTgaRle32(path, kGrassSize, kGrassSize, drawGrassBlades(kGrassSeed))) {
      std::fprintf(stderr, "Could not write the file: %s\n", path.c_str());
      return 1;
    }
    return 0;
  }

  if (what.rfind("icon", 0) == 0) {
    int size = 0;
    for (int s : kIconSizes)
      if (what == "icon" + std::to_string(s)) size = s;
    if (size == 0) return usage();
    if (!writePngRgba(path, size, size, drawIcon(size))) {
      std::fprintf(stderr, "Could not write the file: %s\n", path.c_str());
      return 1;
    }
    return 0;
  }

  try {
    if (what == "fill") {
      writeWav(path, makeFill());
    } else if (what == "clockwork") {
      writeWav(path, makeClockwork());
    } else if (what == "whine") {
      writeWav(path, makeWhine());
    } else {
      return usage();
    }
  } catch (stk::StkError& e) {
    std::fprintf(stderr, "%s\n", e.getMessage().c_str());
    return 1;
  }
  return 0;
}
