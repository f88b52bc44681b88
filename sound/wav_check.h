// A look at a WAV file's chunk layout before the sound library reads it:
// the library trusts the chunk sizes, and a size past the end of the file
// makes it seek in circles or allocate what it cannot have and crash.
#pragma once

#include <cstddef>

// False when a chunk before the sample data, or the sample data itself,
// claims more bytes than the file holds. Files that are not RIFF/WAVE at
// all, or that end early in a header, are left for the library to refuse.
bool wavChunksFit(const unsigned char* data, std::size_t size);
// The same for a file on disk; true when it cannot be opened (the library
// then reports that itself).
bool wavFileChunksFit(const char* path);
