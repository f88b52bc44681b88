// Start-up steps: the row of trees and the texture uploads.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/exit_on_failure.h"
#include "app/globals.h"
#include "app/startup.h"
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

TEST_F(GrassUpload, AMissingImageEndsWithStatusZero) {
  EXPECT_EXIT(startLikeThePiece(uploadGrass), ::testing::ExitedWithCode(0), "");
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

TEST(UploadClouds, BuildsMipmapsFromTheCloudImage) {
  glrec::reset();
  uploadClouds();
  const auto builds = glrec::callsNamed("gluBuild2DMipmaps");
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0].args,
            (std::vector<double>{GL_TEXTURE_2D, GL_RGB, 256, 256, GL_RGB, GL_UNSIGNED_BYTE}));
}

}  // namespace
