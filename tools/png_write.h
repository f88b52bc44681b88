// Writing of PNG images, 8-bit RGBA, with no compression library: the
// image data goes in deflate's stored blocks, which every reader takes.
// For the piece's icon, a few hundred kilobytes at most.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A complete PNG file of RGBA pixels, top row first.
std::vector<unsigned char> encodePngRgba(int width, int height, const std::vector<unsigned char>& rgba);

// Writes encodePngRgba's bytes to path; false if the file cannot be written.
bool writePngRgba(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);

// The checksums PNG and zlib use, exposed for tests.
std::uint32_t crc32Of(const unsigned char* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t adler32Of(const unsigned char* data, std::size_t size);
