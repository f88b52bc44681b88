/*
 * Settles on one folder for all four files by probing places in turn; nothing is opened or read
 * here. Each candidate is first built as a PieceFiles of plain paths, then kept if anyPresent
 * finds one of them. findPieceFiles gathers the places that failed in one string as it goes, for
 * the error it throws if the last one fails too. An empty string from programPath passes through
 * installedFolder and means the location is unknown.
 */
#include "app/piece_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/failure.h"
#include "sound/synthetizer.h"

// The data folder as seen from the program's folder, from the install
// directories the build was configured with.
#ifndef ARBOR_DATA_FROM_BIN
#define ARBOR_DATA_FROM_BIN "../share/arborvance"
#endif

namespace {

const char* const* const kSoundNames = Synthetizer::kSoundFileNames;
constexpr const char* kGrassName = "grassblades.tga";

// Present in any form: lstat, so that a link to nowhere or a pipe counts
// and is refused by its own check rather than passed over.
bool present(const std::string& path) {
  struct stat st;
  // A failed lstat counts as absent whatever the reason, so a folder that cannot be searched is
  // passed over.
  return lstat(path.c_str(), &st) == 0;
}

// The four files' paths, or their names alone, as a list for a message.
std::string listed(const PieceFiles& files) {
  return files.sounds[0] + ", " + files.sounds[1] + ", " + files.sounds[2] + ", " + files.grass;
}
std::string listedNames() {
  return std::string(kSoundNames[0]) + ", " + kSoundNames[1] + ", " + kSoundNames[2] + ", " + kGrassName;
}

std::string workingDirectoryName() {
  // The error code form does not throw when the directory has been removed, so the caller still
  // gets its message.
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string("(unknown)") : here.string();
}

}  // namespace

PieceFiles PieceFiles::workingDirectory() {
  PieceFiles files;
  files.sounds = Synthetizer::workingDirectoryFiles();
  files.grass = std::string("../") + kGrassName;
  return files;
}

PieceFiles PieceFiles::inFolder(const std::string& folder) {
  const std::filesystem::path base(folder);
  PieceFiles files;
  for (int i = 0; i < 3; ++i) files.sounds[i] = (base / kSoundNames[i]).string();
  // Joining adds a slash only where one is missing: /srv/piece and /srv/piece/ both give
  // /srv/piece/grassblades.tga.
  files.grass = (base / kGrassName).string();
  files.folder = folder;
  return files;
}

bool PieceFiles::anyPresent() const {
  for (const std::string& sound : sounds)
    if (present(sound)) return true;
  return present(grass);
}

std::string installedFolder(const std::string& program) {
  if (program.empty()) return "";
  const std::filesystem::path bin = std::filesystem::path(program).parent_path();
  // With the default setting, /usr/bin/arborvance gives /usr/bin/../share/arborvance, then
  // /usr/share/arborvance. The dots are resolved in the text alone, without the disk. An absolute
  // setting would replace bin altogether.
  return (bin / ARBOR_DATA_FROM_BIN).lexically_normal().string();
}

std::string programPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

PieceFiles findPieceFiles(const char* dataFolder, const std::string& program) {
  const PieceFiles here = PieceFiles::workingDirectory();
  if (here.anyPresent()) return here;

  std::string looked = "the working directory " + workingDirectoryName() + " (" + listed(here) + "), ";
  // An empty value counts as not set: taken as a folder it would give bare names, looked up in the
  // working directory.
  if (dataFolder != nullptr && *dataFolder != '\0') {
    const PieceFiles named = PieceFiles::inFolder(dataFolder);
    if (named.anyPresent()) {
      std::fprintf(stderr, "arborvance: the piece's files are read from %s (ARBORVANCE_DATA)\n", dataFolder);
      return named;
    }
    looked += std::string("ARBORVANCE_DATA ") + dataFolder + ", ";
  } else {
    looked += "ARBORVANCE_DATA (not set), ";
  }
  const std::string installed = installedFolder(program);
  if (!installed.empty()) {
    const PieceFiles files = PieceFiles::inFolder(installed);
    if (files.anyPresent()) {
      std::fprintf(stderr, "arborvance: the piece's files are read from %s\n", installed.c_str());
      return files;
    }
    looked += "the installed folder " + installed;
  } else {
    looked += "the installed folder (the program's own location is unknown)";
  }
  throw StartupError("arborvance: the piece's files (" + listedNames() + ") are in none of the places looked: " +
                     looked + "\n");
}
