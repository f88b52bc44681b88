// Where the piece's files are taken from: the working directory first, as
// it always was, then ARBORVANCE_DATA, then the installed folder beside the
// program; all four from the first place that holds any; none anywhere, one
// line naming every place.
#include "app/piece_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/failure.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kFiles = {"fill.wav", "clockwork.wav", "whine.wav", "grassblades.tga"};

// A scratch tree: run/sounds is the working directory (its parent holds
// the grass image, as stage/ does), data/ the folder ARBORVANCE_DATA may
// name, prefix/bin the program's folder and prefix/share/arborvance the
// installed files.
class PieceFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("arbor_files_" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* d : {"run/sounds", "data", "prefix/bin", "prefix/share/arborvance"})
      fs::create_directories(root / d);
    old = fs::current_path();
    fs::current_path(root / "run" / "sounds");
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(root);
  }

  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
  void fill(const fs::path& folder) {
    for (const std::string& f : kFiles) touch(folder / f);
  }
  std::string program() const { return (root / "prefix" / "bin" / "arborvance").string(); }
  std::string installed() const { return (root / "prefix" / "share" / "arborvance").string(); }

  fs::path root, old;
};

void expectWorkingDirectory(const PieceFiles& f) {
  EXPECT_EQ(f.sounds, (std::array<std::string, 3>{"./fill.wav", "./clockwork.wav", "./whine.wav"}));
  EXPECT_EQ(f.grass, "../grassblades.tga");
  EXPECT_EQ(f.folder, "");
}

void expectFolder(const PieceFiles& f, const std::string& folder) {
  EXPECT_EQ(f.sounds, (std::array<std::string, 3>{folder + "/fill.wav", folder + "/clockwork.wav",
                                                  folder + "/whine.wav"}));
  EXPECT_EQ(f.grass, folder + "/grassblades.tga");
  EXPECT_EQ(f.folder, folder);
}

// Any one file in the working directory keeps every file there, whatever
// the other places hold: the rest are that place's missing files.
TEST_F(PieceFilesTest, AnyOneFileInTheWorkingDirectoryKeepsThemAllThere) {
  fill(root / "data");
  fill(installed());
  const std::vector<fs::path> ones = {"fill.wav", "clockwork.wav", "whine.wav", "../grassblades.tga"};
  for (const fs::path& one : ones) {
    touch(one);
    ::testing::internal::CaptureStderr();
    expectWorkingDirectory(findPieceFiles((root / "data").c_str(), program()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << one;
    fs::remove(one);
  }
}

// Present in any form counts: a link to nowhere, an empty file, a pipe.
TEST_F(PieceFilesTest, ABrokenFileInTheWorkingDirectoryIsStillItsPlace) {
  fill(installed());
  fs::create_symlink(root / "nowhere.wav", "fill.wav");
  expectWorkingDirectory(findPieceFiles(nullptr, program()));
  fs::remove("fill.wav");
  ASSERT_EQ(mkfifo("whine.wav", 0600), 0);
  expectWorkingDirectory(findPieceFiles(nullptr, program()));
}

TEST_F(PieceFilesTest, ThenTheFolderArborvanceDataNames) {
  fill(installed());
  touch(root / "data" / "whine.wav");  // one is enough; the others fail there as their own
  ::testing::internal::CaptureStderr();
  expectFolder(findPieceFiles((root / "data").c_str(), program()), (root / "data").string());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "arborvance: the piece's files are read from " + (root / "data").string() + " (ARBORVANCE_DATA)\n");
}

TEST_F(PieceFilesTest, ThenTheInstalledFolderBesideTheProgram) {
  fill(installed());
  for (const char* data : {static_cast<const char*>(nullptr), "", "/nonexistent/arbor"}) {
    ::testing::internal::CaptureStderr();
    expectFolder(findPieceFiles(data, program()), installed());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "arborvance: the piece's files are read from " + installed() + "\n");
  }
}

TEST_F(PieceFilesTest, NowhereIsOneLineNamingEveryPlaceWithStatusOne) {
  struct Case {
    const char* data;
    bool knowsProgram;
    std::string places;
  };
  const std::string here = (root / "run" / "sounds").string();
  const std::string start = "arborvance: the piece's files (fill.wav, clockwork.wav, whine.wav, grassblades.tga) "
                            "are in none of the places looked: the working directory " + here +
                            " (./fill.wav, ./clockwork.wav, ./whine.wav, ../grassblades.tga), ";
  const std::vector<Case> cases = {
      {nullptr, true, "ARBORVANCE_DATA (not set), the installed folder " + installed()},
      {"/nonexistent/arbor", true, "ARBORVANCE_DATA /nonexistent/arbor, the installed folder " + installed()},
      {nullptr, false, "ARBORVANCE_DATA (not set), the installed folder (the program's own location is unknown)"},
  };
  for (const Case& c : cases) {
    try {
      findPieceFiles(c.data, c.knowsProgram ? program() : "");
      ADD_FAILURE() << "no failure for " << c.places;
    } catch (const StartupError& e) {
      EXPECT_EQ(e.text(), start + c.places + "\n");
      EXPECT_EQ(e.status(), 1);
      EXPECT_EQ(e.stream(), StartupError::Stream::standardError);
    }
  }
}

TEST(InstalledFolder, IsTheDataFolderBesideTheProgramsFolder) {
  EXPECT_EQ(installedFolder("/usr/bin/arborvance"), "/usr/share/arborvance");
  EXPECT_EQ(installedFolder("/opt/x/bin/arborvance"), "/opt/x/share/arborvance");
  EXPECT_EQ(installedFolder(""), "");
}

TEST(ProgramPath, IsThisTestsOwnFile) {
  EXPECT_EQ(fs::path(programPath()).filename(), "piece_files_test");
  EXPECT_TRUE(fs::path(programPath()).is_absolute());
}

}  // namespace
