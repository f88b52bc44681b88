#include "render/film_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/failure.h"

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

}  // namespace

std::string soundFileFor(const std::string& film) {
  std::string folder, name;
  split(film, folder, name);
  const std::size_t dot = name.rfind('.');
  // A name that is all extension (".mp4") has none.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return folder + name + ".wav";
}

FilmFiles::FilmFiles(const std::string& film, long tag) : filmName(film), soundName(soundFileFor(film)) {
  std::string folder, name;
  split(film, folder, name);
  // Hidden, and named after the film, so a look at the folder tells whose they are.
  const std::string part = folder + "." + name + ".part" + std::to_string(tag);
  videoName = part + "-pictures.mp4";
  audioName = part + "-sound.m4a";
  soundPartName = part + ".wav";
  filmPartName = part + ".mp4";
}

void FilmFiles::claim() {
  const int fd = open(videoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) cannotWrite(filmName, std::strerror(errno));
  close(fd);
}

void FilmFiles::commit() {
  if (std::rename(soundPartName.c_str(), soundName.c_str()) != 0)
    cannotWrite(filmName, "cannot name the sound " + soundName + ": " + std::strerror(errno));
  if (std::rename(filmPartName.c_str(), filmName.c_str()) != 0) {
    const int error = errno;
    // Never the sound without its film.
    std::remove(soundName.c_str());
    cannotWrite(filmName, std::strerror(error));
  }
  std::remove(videoName.c_str());
  std::remove(audioName.c_str());
}

void FilmFiles::removeParts() const {
  for (const std::string* part : {&videoName, &audioName, &soundPartName, &filmPartName}) std::remove(part->c_str());
}
