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
#include "sound/recorder.h"

namespace {

// stat follows links, so a link to a missing target counts as absent, as does a path that cannot
// be examined. Checks on a link itself use lstat instead.
bool exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

// The temporary stream closes at the end of the statement, so the file is complete on return. A
// missing folder goes unreported here and shows only in a later check.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(FilmFiles, TheSoundLiesBesideTheFilm) {
  // Only the last extension of the last path component is replaced: the dot in a.b/take belongs to
  // the folder, and the leading dot of .mp4 begins a name, not an extension. For a frame pattern
  // the folder's name is used, with repeated slashes before the pattern dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"song.mp4", "song.wav"},         {"out/song.mp4", "out/song.wav"},
      {"take", "take.wav"},             {"a.b/take", "a.b/take.wav"},
      {"film.final.mov", "film.final.wav"}, {"/tmp/.mp4", "/tmp/.mp4.wav"},
      {"song.wav", "song.wav"},
      // An image sequence's sound lies beside its folder.
      {"out/%05d.png", "out.wav"},      {"/tmp/a/shot_%d.PNG", "/tmp/a.wav"},
      {"out//%05d.png", "out.wav"},
  };
  for (const auto& c : cases) EXPECT_EQ(soundFileFor(c.first), c.second) << c.first;
}

class FilmFilesTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/arbor_film_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // Only the two usual results are cleared here. rmdir takes just an empty folder, so a test
    // that makes anything else must remove it itself or the folder stays behind.
    for (const char* name : {"/song.mp4", "/song.wav"}) std::remove((dir + name).c_str());
    rmdir(dir.c_str());
  }
};

TEST_F(FilmFilesTest, PartsAreHiddenBesideTheFilmAndNamedOnlyAtTheEnd) {
  FilmFiles files(dir + "/song.mp4", 42);
  EXPECT_EQ(files.sound(), dir + "/song.wav");
  // The number given to the constructor ends up in the hidden names: song.mp4 with 42 gives names
  // that begin .song.mp4.part42. rfind with position 0 tests for that prefix alone.
  for (const std::string* part : {&files.videoPart(), &files.audioPart(), &files.soundPart(), &files.filmPart()})
    EXPECT_EQ(part->rfind(dir + "/.song.mp4.part42", 0), 0u) << *part;
  EXPECT_EQ(files.soundPart().substr(files.soundPart().size() - 4), ".wav");
  files.claim();
  // claim() itself creates the video part; the test makes the other three in place of the programs
  // that would write them.
  EXPECT_TRUE(exists(files.videoPart()));
  touch(files.audioPart());
  touch(files.soundPart());
  touch(files.filmPart());
  EXPECT_FALSE(exists(files.film()));
  EXPECT_FALSE(exists(files.sound()));
  // Four parts become two files: the film and sound parts take the final names, while the video
  // and audio parts simply go.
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
  // The film part was never made, so removeParts() must accept missing files, and the second call
  // finds none at all.
  files.removeParts();
  files.removeParts();
  for (const std::string* part : {&files.videoPart(), &files.audioPart(), &files.soundPart(), &files.filmPart()})
    EXPECT_FALSE(exists(*part)) << *part;
  EXPECT_FALSE(exists(files.film()));
}

TEST_F(FilmFilesTest, AFolderThatCannotBeWrittenIsOneLineNamingTheFilm) {
  // Constructing only works out the names; the disk is first tried in claim(), so that is where
  // the error comes from. It names the film asked for, not the hidden part.
  FilmFiles files(dir + "/no/such/folder/song.mp4", 1);
  try {
    files.claim();
    FAIL() << "claimed a film in a folder that is not there";
  } catch (const StartupError& error) {
    EXPECT_EQ(error.status(), 1);
    EXPECT_EQ(error.text(), "arborvance: cannot write the film " + dir + "/no/such/folder/song.mp4: "
                            "No such file or directory\n");
  }
}

TEST(FilmFiles, TheContainerFollowsTheExtensionWhateverItsCase) {
  // An empty result means the name has no container to write. That covers a bare .mp4, which has
  // no extension, and out.mp4/film, where the dot is in the folder. A frame pattern gives image2.
  const std::pair<const char*, const char*> cases[] = {
      {"song.mp4", "mp4"}, {"song.MP4", "mp4"}, {"a/film.MOV", "mov"}, {"film.mov", "mov"},
      {"film.mkv", "matroska"}, {"film.Mkv", "matroska"}, {"film.WAV", ""}, {"film.wav", ""},
      {"film.avi", ""}, {"take", ""}, {"/tmp/.mp4", ""}, {"out.mp4/film", ""},
      {"out/%05d.png", "image2"}, {"out/%05d.PNG", "image2"},
  };
  for (const auto& c : cases) EXPECT_EQ(filmContainer(c.first), c.second) << c.first;
}

// Each refused with its line before anything is made beside it, and left
// as it was.
TEST_F(FilmFilesTest, ANameThatIsNoFilmOrNoFileIsRefusedBeforeAnythingIsMade) {
  // Opening a FIFO for writing waits for a reader, so claim() must look at what the name is before
  // opening it, or this test would hang.
  ASSERT_EQ(mkfifo((dir + "/fifo.mp4").c_str(), 0644), 0);
  // The link's target does not exist, so following the link would make the name look free.
  ASSERT_EQ(symlink("elsewhere.mp4", (dir + "/link.mp4").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/folder.mkv").c_str(), 0755), 0);
  // The name sound.mov is itself free; that case is refused because of the WAV that would lie
  // beside it.
  ASSERT_EQ(mkfifo((dir + "/sound.wav").c_str(), 0644), 0);
  const struct {
    std::string film, words;
  } cases[] = {
      {"fifo.mp4", "fifo.mp4 is a FIFO, not a file"},
      {"link.mp4", "link.mp4 is a symbolic link, not a file"},
      {"folder.mkv", "folder.mkv is a folder, not a file"},
      {"sound.mov", "sound.wav is a FIFO, not a file"},
      {"film.WAV", "its name must end in .mp4, .mov, .mkv or .png"},
  };
  for (const auto& c : cases) {
    FilmFiles files(dir + "/" + c.film, 3);
    try {
      files.claim();
      // Unlike FAIL(), this does not leave the test, so the remaining cases and the clean-up at
      // the end still run.
      ADD_FAILURE() << c.film << " was claimed";
    } catch (const StartupError& error) {
      EXPECT_EQ(error.status(), 1);
      EXPECT_EQ(error.text().find("arborvance: cannot write the film " + dir + "/" + c.film + ": "), 0u)
          << error.text();
      // The newline in the search pins the words to the end of a line, so nothing may follow them.
      EXPECT_NE(error.text().find(c.words + "\n"), std::string::npos) << error.text();
    }
    EXPECT_FALSE(exists(files.videoPart())) << c.film;
  }
  struct stat st;
  // lstat looks at the entry itself, which shows that the FIFO and the link were not replaced by
  // plain files.
  EXPECT_TRUE(lstat((dir + "/fifo.mp4").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  EXPECT_TRUE(lstat((dir + "/link.mp4").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_FALSE(exists(dir + "/film.wav"));
  for (const char* made : {"/fifo.mp4", "/link.mp4", "/sound.wav"}) std::remove((dir + made).c_str());
  rmdir((dir + "/folder.mkv").c_str());
}

// A sound in parts (past the size one WAV file holds) is named part by
// part beside the film, and removed part by part when abandoned.
TEST_F(FilmFilesTest, EveryPartOfTheSoundIsNamedOrRemoved) {
  {
    FilmFiles files(dir + "/song.mp4", 5);
    files.claim();
    // The first part keeps the plain name and numbering starts at 2, so the finished files are
    // song.wav, song-2.wav and song-3.wav.
    for (const std::string& part : {files.soundPart(), recordingPartName(files.soundPart(), 2),
                                    recordingPartName(files.soundPart(), 3), files.filmPart()})
      touch(part);
    files.commit();
    for (const char* name : {"/song.mp4", "/song.wav", "/song-2.wav", "/song-3.wav"})
      EXPECT_TRUE(exists(dir + name)) << name;
    EXPECT_FALSE(exists(recordingPartName(files.soundPart(), 2)));
    // TearDown does not know these names, so they are removed here.
    for (const char* name : {"/song-2.wav", "/song-3.wav"}) std::remove((dir + name).c_str());
  }
  FilmFiles files(dir + "/song.mp4", 6);
  files.claim();
  touch(files.soundPart());
  touch(recordingPartName(files.soundPart(), 2));
  files.removeParts();
  EXPECT_FALSE(exists(recordingPartName(files.soundPart(), 2)));
}

// An image sequence: its frames in a hidden folder beside the one named,
// which takes that name, empty or absent, only at the end.
TEST_F(FilmFilesTest, ASequenceIsAHiddenFolderNamedAtTheEnd) {
  // The first round has no folder under the final name, the second an empty one; commit() must
  // manage both. Each round clears up after itself so that the next starts from nothing.
  for (const bool made : {false, true}) {
    const std::string folder = dir + "/shots";
    if (made) {
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    FilmFiles files(folder + "/%05d.png", 9);
    EXPECT_TRUE(files.sequence());
    EXPECT_EQ(files.sound(), dir + "/shots.wav");
    EXPECT_EQ(files.framesPart(), dir + "/.shots.part9/%05d.png");
    files.claim();
    // This works only because claim() has already made the hidden folder.
    touch(dir + "/.shots.part9/00001.png");
    touch(files.soundPart());
    EXPECT_FALSE(exists(folder + "/00001.png"));
    files.commit();
    EXPECT_TRUE(exists(folder + "/00001.png")) << made;
    EXPECT_TRUE(exists(dir + "/shots.wav"));
    EXPECT_FALSE(exists(dir + "/.shots.part9"));
    std::remove((folder + "/00001.png").c_str());
    rmdir(folder.c_str());
    std::remove((dir + "/shots.wav").c_str());
  }
  FilmFiles files(dir + "/100%/f%d.png", 2);
  // The frames' path is a pattern for ffmpeg, so a percent sign in the folder's name is doubled
  // there, while the folder on disk keeps a single one, as the touch below shows.
  EXPECT_EQ(files.framesPart(), dir + "/.100%%.part2/f%d.png") << "ffmpeg reads %% as one %";
  files.claim();
  touch(dir + "/.100%.part2/f1.png");
  touch(files.soundPart());
  // The hidden folder goes together with the frame inside it.
  files.removeParts();
  EXPECT_FALSE(exists(dir + "/.100%.part2"));
  EXPECT_FALSE(exists(files.soundPart()));
}

TEST_F(FilmFilesTest, ASequenceGoesOnlyIntoAFolderOfItsOwnUnderNamesWithOneNumber) {
  const std::string full = dir + "/full";
  ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
  touch(full + "/00001.png");
  touch(dir + "/file");
  // The folder s does not exist, so its cases can fail only on the frame name: no number, two
  // numbers, a width without a leading zero, a conversion other than d, or a two-digit width. A
  // folder given as . is not one of its own.
  const struct {
    std::string film, words;
  } cases[] = {
      {"full/%05d.png", "full holds files already: the frames go into a folder of their own"},
      {"file/%05d.png", "file is a file, not a folder"},
      {"s/frame.png", "the frames' name must hold one frame number, %d or %05d, and no other %"},
      {"s/%d_%d.png", "one frame number"},
      {"s/%5d.png", "one frame number"},
      {"s/%s.png", "one frame number"},
      {"s/%010d.png", "one frame number"},
      {"./%05d.png", "a sequence's frames go into a folder of their own, as in DIR/%05d.png"},
  };
  for (const auto& c : cases) {
    FilmFiles files(dir + "/" + c.film, 4);
    try {
      files.claim();
      ADD_FAILURE() << c.film << " was claimed";
      // Reached only if a bad name was claimed; it clears the parts so that they do not lie in the
      // way of the checks after the loop.
      files.removeParts();
    } catch (const StartupError& error) {
      EXPECT_EQ(error.status(), 1);
      EXPECT_NE(error.text().find(c.words), std::string::npos) << error.text();
    }
  }
  for (const char* hidden : {"/.full.part4", "/.file.part4", "/.s.part4"}) EXPECT_FALSE(exists(dir + hidden)) << hidden;
  // A folder filled while the render ran is not replaced.
  FilmFiles files(dir + "/later/%05d.png", 8);
  // The claim succeeds because the folder is not there yet. It appears and is filled afterwards,
  // so commit() has to check again and not rely on what claim() saw.
  files.claim();
  ASSERT_EQ(mkdir((dir + "/later").c_str(), 0755), 0);
  touch(dir + "/later/mine");
  EXPECT_THROW(files.commit(), StartupError);
  EXPECT_TRUE(exists(dir + "/later/mine"));
  EXPECT_FALSE(exists(dir + "/later.wav"));
  // A refused commit() does not end the caller's duty: removeParts() must still work after it and
  // clear the hidden folder.
  files.removeParts();
  EXPECT_FALSE(exists(dir + "/.later.part8"));
  // Files go before their folders, since rmdir refuses a folder that still holds something.
  for (const char* made : {"/full/00001.png", "/file", "/later/mine"}) std::remove((dir + made).c_str());
  for (const char* made : {"/full", "/later"}) rmdir((dir + made).c_str());
}

}  // namespace
