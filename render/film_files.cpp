#include "render/film_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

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

// A path without the slashes that end it ("out/" gives "out"; "/" stays).
std::string withoutEndingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Whether a sequence's frames' name holds one frame number, "%d" or "%0Nd"
// (N from 1 to 9), and no other "%": what ffmpeg's image muxer reads as
// anything else would make names the render did not mean.
bool oneFrameNumber(const std::string& name) {
  int numbers = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') continue;
    std::size_t j = i + 1;
    if (j + 1 < name.size() && name[j] == '0' && name[j + 1] >= '1' && name[j + 1] <= '9') j += 2;
    if (j >= name.size() || name[j] != 'd') return false;
    ++numbers;
    i = j;
  }
  return numbers == 1;
}

// A name for ffmpeg's image muxer that it reads as it stands.
std::string percentsDoubled(const std::string& path) {
  std::string doubled;
  for (char c : path) {
    doubled += c;
    if (c == '%') doubled += '%';
  }
  return doubled;
}

// Why a sequence's folder cannot take the frames: one phrase, or empty
// when it is absent or an empty folder.
std::string folderRefusal(const std::string& folder) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) return "";
  if (!S_ISDIR(st.st_mode)) {
    const std::string kind = notAFile(folder);
    return folder + " is " + (kind.empty() ? "a file" : kind) + ", not a folder";
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return folder + ": " + std::strerror(errno);
  bool empty = true;
  for (const dirent* entry = readdir(dir); entry != nullptr && empty; entry = readdir(dir))
    empty = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
  closedir(dir);
  return empty ? "" : folder + " holds files already: the frames go into a folder of their own";
}

// Removes a folder and the files in it. ffmpeg, ended from another thread
// a moment ago, may still make a frame in it: a folder that is not empty
// yet is emptied again, for a while.
void removeFolder(const std::string& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        unlinkat(dirfd(dir), entry->d_name, 0);
    closedir(dir);
    if (rmdir(folder.c_str()) == 0 || errno != ENOTEMPTY) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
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

bool isImageSequence(const std::string& film) { return extension(film) == ".png"; }

std::string soundFileFor(const std::string& film) {
  std::string folder, name;
  split(film, folder, name);
  if (isImageSequence(film) && !folder.empty()) return withoutEndingSlashes(folder) + ".wav";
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
  if (ext == ".png") return "image2";
  return "";
}

FilmFiles::FilmFiles(const std::string& film, long tag, bool lossless)
    : filmName(film), soundName(soundFileFor(film)), containerName(filmContainer(film)) {
  std::string folder, name;
  split(film, folder, name);
  if (sequence()) {
    folderName = withoutEndingSlashes(folder);
    std::string parent, last;
    split(folderName, parent, last);
    folderPartName = parent + "." + last + ".part" + std::to_string(tag);
    framesName = percentsDoubled(folderPartName) + "/" + name;
    soundPartName = folderPartName + ".wav";
    return;
  }
  // Hidden, and named after the film, so a look at the folder tells whose they are.
  const std::string part = folder + "." + name + ".part" + std::to_string(tag);
  // Lossless pictures and sound are kept in Matroska, which holds them as
  // they are (FFV1, 32-bit floats), from the first file to the film.
  videoName = part + (lossless ? "-pictures.mkv" : "-pictures.mp4");
  audioName = part + (lossless ? "-sound.mka" : "-sound.m4a");
  soundPartName = part + ".wav";
  filmPartName = part + (containerName.empty() ? ".mp4" : extension(film));
}

void FilmFiles::claim() {
  for (const std::string* name : {&filmName, &soundName}) {
    const std::string why = refusal(*name);
    if (!why.empty()) cannotWrite(filmName, why);
  }
  if (containerName.empty()) cannotWrite(filmName, "its name must end in .mp4, .mov, .mkv or .png");
  if (sequence()) {
    std::string folder, name, parent, last;
    split(filmName, folder, name);
    split(folderName, parent, last);
    if (last.empty() || last == "." || last == "..")
      cannotWrite(filmName, "a sequence's frames go into a folder of their own, as in DIR/%05d.png");
    if (!oneFrameNumber(name))
      cannotWrite(filmName, "the frames' name must hold one frame number, %d or %05d, and no other %");
    const std::string why = folderRefusal(folderName);
    if (!why.empty()) cannotWrite(filmName, why);
    if (mkdir(folderPartName.c_str(), 0755) != 0) cannotWrite(filmName, std::strerror(errno));
    return;
  }
  const int fd = open(videoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) cannotWrite(filmName, std::strerror(errno));
  close(fd);
}

void FilmFiles::commit() {
  std::string folder, name;
  split(sequence() ? folderName : filmName, folder, name);
  const FolderLock lock(folder);
  // What the names are now, the render done: still nothing but a file.
  for (const std::string* taken : {&filmName, &soundName}) {
    const std::string why = refusal(*taken);
    if (!why.empty()) cannotWrite(filmName, why);
  }
  if (sequence()) {
    const std::string why = folderRefusal(folderName);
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
  // A sequence's folder takes the place of an empty one, or of none.
  const std::string& from = sequence() ? folderPartName : filmPartName;
  const std::string& to = sequence() ? folderName : filmName;
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    // Never the sound without its film.
    for (int part = 1; part <= parts; ++part) std::remove(recordingPartName(soundName, part).c_str());
    cannotWrite(filmName, std::strerror(error));
  }
  std::remove(videoName.c_str());
  std::remove(audioName.c_str());
}

void FilmFiles::removeParts() const {
  if (sequence()) removeFolder(folderPartName);
  for (const std::string* part : {&videoName, &audioName, &soundPartName, &filmPartName}) std::remove(part->c_str());
  for (int part = 2; exists(recordingPartName(soundPartName, part)); ++part)
    std::remove(recordingPartName(soundPartName, part).c_str());
}
