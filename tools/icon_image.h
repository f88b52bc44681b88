// The piece's icon: its landscape in miniature, a tree of the piece's
// branching (25 degrees, each level 1/sqrt 2 of the last) on white ground
// under the light-blue sky, with a white hill behind.
#pragma once

#include <vector>

// The sizes installed into the icon theme, in pixels.
constexpr int kIconSizes[] = {48, 128, 256};

// RGBA pixels of a size x size image, top row first, opaque.
std::vector<unsigned char> drawIcon(int size);
