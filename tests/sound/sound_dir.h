// A temporary working directory holding small sound files made by the test
// itself: a constant level per file, so each granulator is told apart by
// what it plays. The directory is the working directory while it lives.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <stk/FileWvOut.h>
#include <stk/Stk.h>

struct SoundFile {
  const char* name;
  double level;
};

inline const std::vector<SoundFile>& allSoundFiles() {
  static const std::vector<SoundFile> files = {
      {"fill.wav", 0.25}, {"clockwork.wav", 0.5}, {"whine.wav", 0.75}};
  return files;
}

class SoundDir {
 public:
  explicit SoundDir(const std::vector<SoundFile>& files = allSoundFiles()) {
    stk::Stk::setSampleRate(44100.0);
    char buf[4096];
    if (getcwd(buf, sizeof buf) != nullptr) oldDir = buf;
    char pattern[] = "/tmp/arbor_sounds_XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir = pattern;
    stk::Stk::showWarnings(false);  // the writer's status lines are noise here
    for (const SoundFile& f : files) {
      const std::string path = dir + "/" + f.name;
      stk::FileWvOut out(path, 1, stk::FileWrite::FILE_WAV, stk::Stk::STK_SINT16);
      for (int i = 0; i < 22050; ++i) out.tick(f.level);
      out.closeFile();
      written.push_back(path);
    }
    stk::Stk::showWarnings(true);
    if (chdir(dir.c_str()) != 0) std::perror("chdir");
  }
  ~SoundDir() {
    if (!oldDir.empty() && chdir(oldDir.c_str()) != 0) std::perror("chdir");
    for (const std::string& p : written) std::remove(p.c_str());
    rmdir(dir.c_str());
  }
  SoundDir(const SoundDir&) = delete;
  SoundDir& operator=(const SoundDir&) = delete;

 private:
  std::string oldDir;
  std::string dir;
  std::vector<std::string> written;
};
