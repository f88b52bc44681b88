#include "render/film_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/failure.h"
#include "core/output_file.h"
#include "sound/recorder.h"

namespace {

// The folder part of a path, with its slash, and the name after it.
void split(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void cannotWrite(const std::string& film, const std::string& why) {
  throw StartupError("arborvance: cannot write the film " + film + ": " + why + "\n");
}

// The name's extension in lower case, with its dot; empty if it has none.
std::string extension(const std::string& path) {
  std::string folder, name;
  split(path, folder, name);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A name the film or its sound may not take: one phrase, or empty.
std::string refusal(const std::string& path) {
  const std::string kind = notAFile(path);
  return kind.empty() ? "" : path + " is " + kind + ", not a file";
}

// A lock on the film's folder, held while the files are given their names.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // A folder that cannot be locked (some network file systems) is named
    // into as before, unlocked.
    while (fd >= 0 && flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd >= 0) ::close(fd);  // and the lock with it
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd;
};

}  // namespace

std::string soundFileFor(const std::string& film) {
  std::string folder, name;
  split(film, folder, name);
  const std::size_t dot = name.rfind('.');
  // A name that is all extension (".mp4") has none.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return folder + name + ".wav";
}

std::string filmContainer(const std::string& film) {
  const std::string ext = extension(film);
  if (ext == ".mp4") return "mp4";
  if (ext == ".mov") return "mov";
  if (ext == ".mkv") return "matroska";
  return "";
}

FilmFiles::FilmFiles(const std::string& film, long tag)
    : filmName(film), soundName(soundFileFor(film)), containerName(filmContainer(film)) {
  std::string folder, name;
  split(film, folder, name);
  // Hidden, and named after the film, so a look at the folder tells whose they are.
  const std::string part = folder + "." + name + ".part" + std::to_string(tag);
  videoName = part + "-pictures.mp4";
  audioName = part + "-sound.m4a";
  soundPartName = part + ".wav";
  filmPartName = part + (containerName.empty() ? ".mp4" : extension(film));
}

void FilmFiles::claim() {
  for (const std::string* name : {&filmName, &soundName}) {
    const std::string why = refusal(*name);
    if (!why.empty()) cannotWrite(filmName, why);
  }
  if (containerName.empty()) cannotWrite(filmName, "its name must end in .mp4, .mov or .mkv");
  const int fd = open(videoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) cannotWrite(filmName, std::strerror(errno));
  close(fd);
}

void FilmFiles::commit() {
  std::string folder, name;
  split(filmName, folder, name);
  const FolderLock lock(folder);
  // What the names are now, the render done: still nothing but a file.
  for (const std::string* taken : {&filmName, &soundName}) {
    const std::string why = refusal(*taken);
    if (!why.empty()) cannotWrite(filmName, why);
  }
  int parts = 1;
  while (exists(recordingPartName(soundPartName, parts + 1))) ++parts;
  for (int part = 1; part <= parts; ++part) {
    const std::string from = recordingPartName(soundPartName, part), to = recordingPartName(soundName, part);
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      const int error = errno;
      for (int named = 1; named < part; ++named) std::remove(recordingPartName(soundName, named).c_str());
      cannotWrite(filmName, "cannot name the sound " + to + ": " + std::strerror(error));
    }
  }
  if (std::rename(filmPartName.c_str(), filmName.c_str()) != 0) {
    const int error = errno;
    // Never the sound without its film.
    for (int part = 1; part <= parts; ++part) std::remove(recordingPartName(soundName, part).c_str());
    cannotWrite(filmName, std::strerror(error));
  }
  std::remove(videoName.c_str());
  std::remove(audioName.c_str());
}

void FilmFiles::removeParts() const {
  for (const std::string* part : {&videoName, &audioName, &soundPartName, &filmPartName}) std::remove(part->c_str());
  for (int part = 2; exists(recordingPartName(soundPartName, part)); ++part)
    std::remove(recordingPartName(soundPartName, part).c_str());
}
