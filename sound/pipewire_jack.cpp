/*
 * Gathers facts from the environment and the file system, and where they favour it, replaces the
 * process with a fresh run of its own program that loads PipeWire's libjack. The facts are judged
 * twice, before and after the one costly question, whether a JACK server answers. The environment
 * carries the library path and the marker across the exec; if the exec fails, both are put back
 * and the caller simply goes on.
 */
#include "sound/pipewire_jack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "sound/jack_probe.h"

#ifndef ARBOR_PIPEWIRE_JACK_FOLDER
#define ARBOR_PIPEWIRE_JACK_FOLDER "/usr/lib/pipewire-0.3/jack"
#endif

const char* const kPipewireJackFolder = ARBOR_PIPEWIRE_JACK_FOLDER;
const char* const kOnPipewireJackMarker = "ARBORVANCE_ON_PIPEWIRE_JACK";

namespace {

// pw-jack's own text, which the dynamic loader expands.
constexpr const char* kUnexpandedFolder = "/usr/${LIB}/pipewire-0.3/jack";

bool isSocket(const std::string& path) {
  struct stat status {};
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool isReadable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool given(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

bool movesToPipewireJack(const PipewireJackFacts& facts) {
  return facts.asked != AudioApi::alsa && facts.playsLive && !facts.alreadyOnIt && facts.pipewireListens &&
         facts.libraryInstalled && !facts.jackAnswers;
}

std::string pipewireSocketPath(const char* runtimeDir, const char* xdgRuntimeDir, const char* remote) {
  const std::string name = given(remote) ? remote : "pipewire-0";
  // given() has ruled out an empty name, so front() is valid. With only
  // XDG_RUNTIME_DIR=/run/user/1000 set, the result is /run/user/1000/pipewire-0.
  if (name.front() == '/') return name;
  const char* dir = given(runtimeDir) ? runtimeDir : xdgRuntimeDir;
  if (!given(dir)) return std::string();
  return std::string(dir) + "/" + name;
}

bool libraryPathHolds(const char* libraryPath, const std::string& folder) {
  if (libraryPath == nullptr) return false;
  const std::string path = libraryPath;
  std::size_t from = 0;
  // In "/a:/b/" the entries are "/a" and, its slash trimmed, "/b"; `folder` must therefore come
  // without a trailing slash. After the last entry `from` is path.size() + 1, which ends the loop.
  while (from <= path.size()) {
    std::size_t colon = path.find(':', from);
    if (colon == std::string::npos) colon = path.size();
    std::string entry = path.substr(from, colon - from);
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    if (entry == folder || entry == kUnexpandedFolder) return true;
    from = colon + 1;
  }
  return false;
}

std::string libraryPathWith(const char* libraryPath, const std::string& folder) {
  // An empty entry would be the working directory: libraries found
  // wherever the piece happens to be started.
  return given(libraryPath) ? folder + ":" + libraryPath : folder;
}

void runOnPipewireJackWhereBetter(AudioApi asked, bool playsLive, char** argv) {
  PipewireJackFacts facts;
  facts.asked = asked;
  facts.playsLive = playsLive;
  const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
  facts.alreadyOnIt = given(std::getenv(kOnPipewireJackMarker)) || libraryPathHolds(libraryPath, kPipewireJackFolder) ||
                      jackLibraryIsPipewires();
  facts.pipewireListens = isSocket(pipewireSocketPath(std::getenv("PIPEWIRE_RUNTIME_DIR"),
                                                      std::getenv("XDG_RUNTIME_DIR"), std::getenv("PIPEWIRE_REMOTE")));
  facts.libraryInstalled = isReadable(std::string(kPipewireJackFolder) + "/libjack.so.0");
  // Asked last, and only where it alone decides: a JACK server that
  // answers costs it one short-lived client.
  if (!movesToPipewireJack(facts)) return;
  facts.jackAnswers = jackServerAnswers();
  if (!movesToPipewireJack(facts)) return;

  // Copied because setenv may invalidate the pointer getenv gave. hadPath tells an unset variable
  // from an empty one, so that a failed exec restores exactly what was there.
  const std::string before = libraryPath != nullptr ? libraryPath : "";
  const bool hadPath = libraryPath != nullptr;
  const std::string moved = libraryPathWith(libraryPath, kPipewireJackFolder);
  setenv("LD_LIBRARY_PATH", moved.c_str(), 1);
  setenv(kOnPipewireJackMarker, "1", 1);
  // The loader reads LD_LIBRARY_PATH only as a program starts, hence a new run. /proc/self/exe
  // names the running binary, however argv[0] was written.
  execv("/proc/self/exe", argv);
  // The exec failed: on as before, through ALSA.
  if (hadPath)
    setenv("LD_LIBRARY_PATH", before.c_str(), 1);
  else
    unsetenv("LD_LIBRARY_PATH");
  unsetenv(kOnPipewireJackMarker);
}
