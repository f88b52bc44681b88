// Loading of true-colour TGA images (uncompressed or run-length encoded,
// 24 or 32 bits per pixel) into red-green-blue(-alpha) bytes.
#pragma once

#include <cstddef>
#include <memory>

enum class TgaStatus {
  Ok,
  Truncated,    // the data ends before the header, the id field or the pixels do
  BadType,      // not image type 2 or 10
  BadDepth,     // not 3 or 4 bytes per pixel
  NoMemory,     // the pixel buffer could not be allocated
};

struct TgaResult {
  TgaStatus status = TgaStatus::Truncated;
  // Set from the header once it has been read with a usable image type.
  bool hasSize = false;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  // width x height x bytesPerPixel bytes, pixels in the file's order, each
  // red, green, blue (alpha). Set only when status is Ok; a 0-pixel image
  // gives an empty (but allocated) buffer.
  std::unique_ptr<unsigned char[]> pixels;
  std::size_t pixelBytes = 0;
};

// Decodes a whole TGA file held in memory. Never reads or writes outside
// data or the pixel buffer: run-length packets that would overrun the
// image are cut off at its end, and bytes after the image are ignored.
TgaResult decodeTga(const unsigned char* data, std::size_t size);

// Reads the TGA file at path and returns its pixels (release with delete[]),
// writing its width and height through the pointers. A file that cannot be
// used throws a StartupError (core/failure.h) with status 0: "Could not open
// the file: <path>" for standard output when it cannot be opened, one line
// for standard error for every other failure.
unsigned char* rgb_tga(char* path, int* width, int* height);
// The same, also writing the bytes per pixel (3 or 4) through bytesPerPixel,
// for a caller that must not assume the file's depth.
unsigned char* rgb_tga(char* path, int* width, int* height, int* bytesPerPixel);
