// Where the piece's own files are: the three sound files of the granular
// layers and the grass image. All four come from one place, the first of
// these that holds any of them:
//
// 1. the working directory, as the piece has always read them there:
//    ./fill.wav, ./clockwork.wav, ./whine.wav and ../grassblades.tga
//    (the build's stage/sounds folder is laid out so);
// 2. the folder ARBORVANCE_DATA names, the four files side by side;
// 3. the folder they are installed in, found from the program's own
//    location (bin/arborvance beside share/arborvance), so a prefix moved
//    elsewhere still works.
//
// A file that is there at all (broken, empty, a link to nowhere) makes its
// place the one: a broken or missing file of that place is then that
// file's own failure, as it always was, never a reason to look further.
#pragma once

#include <array>
#include <string>

struct PieceFiles {
  // fill, clockwork, whine: the granular layers of tree types 0, 1 and 2.
  std::array<std::string, 3> sounds;
  std::string grass;
  // The folder they came from, for the line that says so; empty for the
  // working directory, which says nothing.
  std::string folder;

  // The working directory's names, as the piece read them before it
  // looked anywhere else.
  static PieceFiles workingDirectory();
  // The four files side by side in `folder`.
  static PieceFiles inFolder(const std::string& folder);
  // True when any of the four is there, whatever it is.
  bool anyPresent() const;
};

// Looks in the three places in order. `dataFolder` is ARBORVANCE_DATA's
// value or null; `program` the program's own path (programPath()), empty
// when unknown. None holds any file: throws a StartupError (core/failure.h)
// of one line naming every place looked, status 1, as a missing sound file
// has. Found elsewhere than the working directory: one line on standard
// error names the folder.
PieceFiles findPieceFiles(const char* dataFolder, const std::string& program);

// The installed folder for a program at `program`: its folder's parent,
// then the data folder the build was configured with (share/arborvance).
std::string installedFolder(const std::string& program);

// The running program's own path, links followed (/proc/self/exe); empty
// when the system does not say.
std::string programPath();
