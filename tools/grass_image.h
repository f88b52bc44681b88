// The grass image: blades of grass over a transparent background.
#pragma once

#include <vector>

constexpr int kGrassSize = 256;

// RGBA pixels of a kGrassSize x kGrassSize image, bottom row first, blades
// rooted along the bottom edge. The same seed always gives the same image.
std::vector<unsigned char> drawGrassBlades(unsigned seed);
