// Start-up steps: the row of trees and the texture uploads.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/support/exit_on_failure.h"
#include "app/globals.h"
#include "app/startup.h"
#include "core/scene_random.h"
#include "sky/clouds.h"
#include "tests/support/gl_recorder.h"
#include "tests/support/release_trees.h"
#include "tree/tree.h"

namespace {

namespace fs = std::filesystem;

// Runs a test in stage/sounds of a scratch folder, with the grass image
// one level up, as the program finds it.
class GrassUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    glrec::reset();
    root_ = fs::temp_directory_path() / ("arbor_startup_" + std::to_string(getpid()));
    fs::create_directories(root_ / "stage" / "sounds");
    old_ = fs::current_path();
    fs::current_path(root_ / "stage" / "sounds");
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(root_);
  }

  void writeImage(int width, int height, int bits) {
    std::vector<unsigned char> file(18, 0);
    file[2] = 2;
    file[12] = width & 0xff;
    file[13] = width >> 8;
    file[14] = height & 0xff;
    file[15] = height >> 8;
    file[16] = static_cast<unsigned char>(bits);
    file.resize(18 + width * height * bits / 8, 0x80);
    FILE* f = std::fopen((root_ / "stage" / "grassblades.tga").c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }

  fs::path root_, old_;
};

struct ImageCase {
  int bits;
  double format;
};

// Its depth, not gtest's dump of the struct's bytes, in the test's listed name.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.bits << " bits"; }

class GrassFormats : public GrassUpload, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(GrassFormats, UploadsAtTheImagesOwnSizeAndDepth) {
  writeImage(128, 64, GetParam().bits);
  uploadGrass();
  const auto uploads = glrec::callsNamed("glTexImage2D");
  ASSERT_EQ(uploads.size(), 1u);
  // target, level, internal format, width, height, border, format, type
  EXPECT_EQ(uploads[0].args, (std::vector<double>{GL_TEXTURE_2D, 0, GL_RGBA, 128, 64, 0,
                                                  GetParam().format, GL_UNSIGNED_BYTE}));
  EXPECT_EQ(glrec::count("glTexParameteri"), 4);
}

INSTANTIATE_TEST_SUITE_P(Depths, GrassFormats,
                         ::testing::Values(ImageCase{32, GL_RGBA}, ImageCase{24, GL_RGB}),
                         [](const auto& info) { return std::to_string(info.param.bits) + "bit"; });

TEST_F(GrassUpload, AMissingImageEndsWithStatusOne) {
  EXPECT_EXIT(startLikeThePiece(uploadGrass), ::testing::ExitedWithCode(1), "");
}

TEST(PlantTrees, FillsTheRowBeforePublishingIt) {
  glrec::reset();
  std::srand(5);
  plantTrees();
  ASSERT_EQ(numTrees.load(), kMaxTrees);
  ASSERT_EQ(trees.size(), static_cast<std::size_t>(kMaxTrees));
  EXPECT_EQ(currTree.load(), 0);
  for (int i = 0; i < kMaxTrees; ++i) {
    EXPECT_EQ(trees[i]->leafCount(), 200u);
    EXPECT_GE(treepos[i], -1.0f);
    EXPECT_LE(treepos[i], 1.0f);
  }
  releaseTrees();
}

// What a forest is made of: each tree's type, place and leaves, and the clouds.
struct Forest {
  std::vector<int> types;
  std::vector<float> places;
  std::vector<float> yaws;
  std::vector<bool> swingsUp;
  std::vector<unsigned char> clouds;
  bool operator==(const Forest& o) const {
    return types == o.types && places == o.places && yaws == o.yaws && swingsUp == o.swingsUp &&
           clouds == o.clouds;
  }
};

Forest plantForest() {
  glrec::reset();
  plantTrees();
  uploadClouds();
  Forest f;
  for (int i = 0; i < kMaxTrees; ++i) {
    f.types.push_back(trees[i]->getType());
    f.places.push_back(treepos[i]);
    for (std::size_t k = 0; k < trees[i]->leafCount(); ++k) {
      f.yaws.push_back(trees[i]->getLeaf(k).getYaw());
      f.swingsUp.push_back(trees[i]->getLeaf(k).isSwingUp());
    }
  }
  const unsigned char* texels = reinterpret_cast<const unsigned char*>(texture);
  f.clouds.assign(texels, texels + sizeof texture);
  releaseTrees();
  return f;
}

// With a seed the forest is the seed's alone: the same whatever rand() has
// been seeded with or has given the voices meanwhile, another for another.
TEST(PlantTrees, ASeedGivesTheSameForestWhateverRandDoes) {
  seedScene(11);
  std::srand(1);
  const Forest first = plantForest();
  seedScene(11);
  std::srand(2);
  for (int i = 0; i < 1000; ++i) std::rand();
  const Forest again = plantForest();
  seedScene(12);
  const Forest other = plantForest();
  unseedScene();
  EXPECT_TRUE(first == again);
  EXPECT_FALSE(first.types == other.types && first.places == other.places);
  EXPECT_NE(first.yaws, other.yaws);
  EXPECT_NE(first.clouds, other.clouds);
  // Every type and a spread of places, as rand() gives them.
  for (int type = 0; type < 3; ++type)
    EXPECT_NE(std::count(first.types.begin(), first.types.end(), type), 0) << type;
  for (float p : first.places) {
    EXPECT_GE(p, -1.0f);
    EXPECT_LE(p, 1.0f);
  }
  // The standard fixes the generator: seed 11 is this forest on every machine.
  EXPECT_EQ(std::vector<int>(first.types.begin(), first.types.begin() + 5), (std::vector<int>{1, 2, 2, 1, 1}));
}

TEST(PlantTrees, WithoutASeedTheForestComesFromRand) {
  unseedScene();
  std::srand(3);
  const Forest first = plantForest();
  std::srand(3);
  const Forest again = plantForest();
  std::srand(4);
  const Forest other = plantForest();
  EXPECT_TRUE(first == again);
  EXPECT_NE(first.yaws, other.yaws);
}

TEST(UploadClouds, BuildsMipmapsFromTheCloudImage) {
  glrec::reset();
  uploadClouds();
  const auto builds = glrec::callsNamed("gluBuild2DMipmaps");
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0].args,
            (std::vector<double>{GL_TEXTURE_2D, GL_RGB, 256, 256, GL_RGB, GL_UNSIGNED_BYTE}));
}

}  // namespace
