// Writing of 32-bit run-length encoded TGA images (image type 10).
#pragma once

#include <string>
#include <vector>

// Packs RGBA pixels, rows in file order (bottom row first), into a complete
// TGA file: header, then run-length packets that never cross a row.
std::vector<unsigned char> encodeTgaRle32(int width, int height,
                                          const std::vector<unsigned char>& rgba);

// Writes encodeTgaRle32's bytes to path; false if the file cannot be written.
bool writeTgaRle32(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& rgba);
