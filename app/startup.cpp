#include "app/startup.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <vector>

#include "app/globals.h"
#include "app/replant.h"
#include "core/scene_random.h"
#include "sky/clouds.h"
#include "tree/tree.h"
#include "view/tga.h"

namespace {

void setTextureParameters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// The grass image's size cells and pixels live for the whole run; held here
// so they stay owned rather than lost once the upload is done.
int* grassWidth = nullptr;
int* grassHeight = nullptr;
unsigned char* grassPixels = nullptr;

}  // namespace

void buildScene(const SceneSetup& setup) {
  if (setup.seed) {
    // The voices' granulators seed rand() from the clock as they are made:
    // seeded again now, their grains repeat from run to run.
    std::srand(*setup.seed);
    seedScene(*setup.seed);
  }
  plantTrees();
  replantAfter(setup.replant);
  uploadClouds();
  if (!setup.grass.empty()) uploadGrassFrom(setup.grass);
  glDisable(GL_TEXTURE_2D);  // off between frames: each textured piece turns it on
}

void plantTrees() {
  currTree.store(0);
  trees.reserve(kMaxTrees);
  for (int i = 0; i < kMaxTrees; ++i) {
    trees.push_back(new Tree);
    trees[i]->init();
    treepos[i] = randomRowOffset();
  }
  // Other threads walk trees up to numTrees: publish only once all are ready.
  numTrees.store(kMaxTrees, std::memory_order_release);
}

float randomRowOffset() {
  const float r = static_cast<float>(sceneRandom()) / 2147483648.0f;
  return r + r - 1.0f;
}

void uploadClouds() {
  cloudInit();
  cloudLoopForever();
  cloudSetTexture(texture);
  glGenTextures(1, &ID[0]);
  glBindTexture(GL_TEXTURE_2D, ID[0]);
  setTextureParameters();
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, texture);
}

void uploadGrass() { uploadGrassFrom(PieceFiles::workingDirectory().grass); }

void uploadGrassFrom(const std::string& path) {
  // Both cells and the pixels stay allocated for the whole run. The program
  // uploads once; an upload after the first replaces what it kept.
  delete grassWidth;
  delete grassHeight;
  delete[] grassPixels;
  int* width = new int(256);
  int* height = new int(256);
  grassWidth = width;
  grassHeight = height;
  int bytesPerPixel = 4;
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  unsigned char* pixels = rgb_tga(name.data(), width, height, &bytesPerPixel);
  grassPixels = pixels;
  glGenTextures(1, &ID[1]);
  glBindTexture(GL_TEXTURE_2D, ID[1]);
  setTextureParameters();
  // A 24-bit image holds three bytes per pixel: upload it as such, so GL
  // never reads past its pixels, with rows packed to the byte.
  const GLenum format = bytesPerPixel == 3 ? GL_RGB : GL_RGBA;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, *width, *height, 0, format, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
