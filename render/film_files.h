// The files a render makes: the film and its sound beside it, each first
// written under a temporary name in the same folder (so the rename at the
// end stays within one file system) and given its own name only once it is
// whole. Until then nothing is left under either name: a failed or stopped
// render removes what it wrote.
//
// Only a name that is absent or a regular file is written to: a folder, a
// device, a FIFO or a symbolic link under the film's or the sound's name
// is refused before the first frame (core/output_file.h), and looked at
// again just before the rename. Renders into one folder give their files
// their names under a lock on the folder, the sound and the film together,
// so two renders into one name leave the film and the sound of the same
// render (the last one to end).
//
// An image sequence (a name ending in .png, "DIR/%05d.png") is a folder of
// frames with its sound beside the folder, DIR.wav. Its frames cannot be
// named one by one at the end, so they are written into a hidden folder
// beside DIR and the folder is given DIR's name at the end: DIR must be
// absent or an empty folder, and is looked at again then. A failed or
// stopped sequence removes its hidden folder and all in it.
//
// Threads: made and committed on the rendering thread; removeParts() may
// also run from the way out, on another, at any moment.
#pragma once

#include <string>

// Whether the film's name is an image sequence's: it ends in .png,
// compared without regard to case.
bool isImageSequence(const std::string& film);
// The sound's name for a film's: its extension, if it has one, replaced by
// ".wav" ("song.mp4" gives "song.wav", "take" gives "take.wav"); for an
// image sequence the folder's name and ".wav" ("out/%05d.png" gives
// "out.wav").
std::string soundFileFor(const std::string& film);
// The container the film's extension names, compared without regard to
// case, as ffmpeg calls it: ".mp4" "mp4", ".mov" "mov", ".mkv" "matroska";
// empty for any other name. An image sequence's is "image2".
std::string filmContainer(const std::string& film);

class FilmFiles {
 public:
  // Names the temporary files after the film and `tag` (the process id);
  // a lossless film's parts are Matroska files.
  FilmFiles(const std::string& film, long tag, bool lossless = false);

  const std::string& film() const { return filmName; }
  const std::string& sound() const { return soundName; }
  // The pictures alone, the sound as the film has it (AAC), the sound as
  // the piece made it (WAV), and the film, while they are written.
  const std::string& videoPart() const { return videoName; }
  const std::string& audioPart() const { return audioName; }
  const std::string& soundPart() const { return soundPartName; }
  const std::string& filmPart() const { return filmPartName; }
  const std::string& container() const { return containerName; }
  // An image sequence's frames' name as ffmpeg's image muxer takes it:
  // in the hidden folder, one number, every other "%" doubled.
  const std::string& framesPart() const { return framesName; }
  bool sequence() const { return containerName == "image2"; }

  // Refuses a film named for no container and a film's or sound's name that
  // is not a regular file (a sequence's folder that is not absent or an
  // empty folder, its frames' name without one number), then creates the
  // first temporary file (a sequence's hidden folder), which tells whether
  // the folder can be written. Throws a StartupError, status 1, with one
  // line naming the film.
  void claim();
  // Gives the sound (each of its parts: sound/recorder.h) and the
  // film their names and removes the pictures' and the AAC sound's files.
  // Throws a StartupError as claim() does.
  void commit();
  // Removes every temporary file there is.
  void removeParts() const;

 private:
  std::string filmName;
  std::string soundName;
  std::string videoName;
  std::string audioName;
  std::string soundPartName;
  std::string filmPartName;
  std::string containerName;
  std::string folderName;      // a sequence's folder, its hidden one, its frames'
  std::string folderPartName;  // name in the hidden folder for ffmpeg
  std::string framesName;
};
