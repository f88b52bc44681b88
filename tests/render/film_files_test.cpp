// The film's files: the sound's name beside the film's, the temporary
// names beside both, and nothing under either name until the end.
#include "render/film_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/failure.h"

namespace {

bool exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

// The stream is a temporary, closed at the end of the statement, so the file is complete before
// the next line runs.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(FilmFiles, TheSoundLiesBesideTheFilm) {
  // Only the last dot of the last path component starts an extension: the dot in "a.b/take"
  // belongs to the folder, and the leading one in "/tmp/.mp4" to the name, so both get ".wav"
  // added. A film called "song.wav" gets its own name back.
  const std::pair<const char*, const char*> cases[] = {
      {"song.mp4", "song.wav"},         {"out/song.mp4", "out/song.wav"},
      {"take", "take.wav"},             {"a.b/take", "a.b/take.wav"},
      {"film.final.mov", "film.final.wav"}, {"/tmp/.mp4", "/tmp/.mp4.wav"},
      {"song.wav", "song.wav"},
  };
  for (const auto& c : cases) EXPECT_EQ(soundFileFor(c.first), c.second) << c.first;
}

class FilmFilesTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    // mkdtemp writes the chosen letters over the X's, so this must be a writable array, not a
    // string literal.
    char pattern[] = "/tmp/arbor_film_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    for (const char* name : {"/song.mp4", "/song.wav"}) std::remove((dir + name).c_str());
    // rmdir removes only an empty folder, so a part left behind by a failed test keeps the folder
    // in place.
    rmdir(dir.c_str());
  }
};

TEST_F(FilmFilesTest, PartsAreHiddenBesideTheFilmAndNamedOnlyAtTheEnd) {
  FilmFiles files(dir + "/song.mp4", 42);
  EXPECT_EQ(files.sound(), dir + "/song.wav");
  // rfind with position 0 can match only at the start, so this checks a prefix: same folder, a
  // leading dot, and the number given to the constructor.
  for (const std::string* part : {&files.videoPart(), &files.audioPart(), &files.soundPart(), &files.filmPart()})
    EXPECT_EQ(part->rfind(dir + "/.song.mp4.part42", 0), 0u) << *part;
  EXPECT_EQ(files.soundPart().substr(files.soundPart().size() - 4), ".wav");
  files.claim();
  // claim() has already made the video part; the test makes the other three, in place of the
  // programs that would write them.
  EXPECT_TRUE(exists(files.videoPart()));
  touch(files.audioPart());
  touch(files.soundPart());
  touch(files.filmPart());
  EXPECT_FALSE(exists(files.film()));
  EXPECT_FALSE(exists(files.sound()));
  files.commit();
  EXPECT_TRUE(exists(files.film()));
  EXPECT_TRUE(exists(files.sound()));
  for (const std::string* part : {&files.videoPart(), &files.audioPart(), &files.soundPart(), &files.filmPart()})
    EXPECT_FALSE(exists(*part)) << *part;
}

TEST_F(FilmFilesTest, AbandonedPartsLeaveNothing) {
  FilmFiles files(dir + "/song.mp4", 7);
  files.claim();
  touch(files.soundPart());
  touch(files.audioPart());
  files.removeParts();
  // The second call finds nothing to remove, and the film part was never made at all; neither may
  // be an error.
  files.removeParts();
  for (const std::string* part : {&files.videoPart(), &files.audioPart(), &files.soundPart(), &files.filmPart()})
    EXPECT_FALSE(exists(*part)) << *part;
  EXPECT_FALSE(exists(files.film()));
}

TEST_F(FilmFilesTest, AFolderThatCannotBeWrittenIsOneLineNamingTheFilm) {
  // Made outside the try block: only claim() touches the disk, and so only it may throw.
  FilmFiles files(dir + "/no/such/folder/song.mp4", 1);
  try {
    files.claim();
    FAIL() << "claimed a film in a folder that is not there";
  } catch (const StartupError& error) {
    EXPECT_EQ(error.status(), 1);
    // The message gives the name the user asked for, not that of the hidden part that could not be
    // made.
    EXPECT_EQ(error.text(), "arborvance: cannot write the film " + dir + "/no/such/folder/song.mp4: "
                            "No such file or directory\n");
  }
}

}  // namespace
