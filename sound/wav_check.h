// A look at a sound file before the sound library reads it. The library
// reads whatever the path names, whole, into memory, and trusts the chunk
// sizes: a device or a pipe in place of the file never ends or never
// answers, a huge file takes all the memory there is, and a chunk size past
// the end of the file makes it seek in circles or allocate what it cannot
// have and crash. The check reads the header and the chunk headers only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The largest sound file taken. The piece's own are about 200 KB; each of
// the eight voices holds its own copy as doubles, four to eight times the
// file's size.
constexpr std::uint64_t kMaxSoundFileBytes = 16u << 20;

struct SoundFileCheck {
  enum Verdict {
    kPasses,         // also a file that cannot be opened: the library says so itself
    kNotRegular,     // a directory, device, pipe or socket
    kTooLarge,       // more than kMaxSoundFileBytes
    kChunkPastEnd,   // a chunk claims more bytes than the file holds
  };
  Verdict verdict = kPasses;
  std::uint64_t size = 0;  // bytes, for a regular file
};

// Follows links; never blocks on a pipe.
SoundFileCheck checkSoundFile(const char* path);

// The one line that refuses the file, without a line end; empty for kPasses.
std::string soundFileRefusal(const char* path, const SoundFileCheck& check);

// False when a chunk before the sample data, or the sample data itself,
// claims more bytes than the file holds. Files that are not RIFF/WAVE at
// all, or that end early in a header, are left for the library to refuse.
bool wavChunksFit(const unsigned char* data, std::size_t size);
