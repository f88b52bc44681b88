// Start-up steps shared by the program and the tests that open a real window.
#pragma once

#include <string>

#include "app/piece_files.h"

// Creates the twenty trees with their offsets, then publishes numTrees.
void plantTrees();
// A tree's sideways offset in its row slot, from rand(): within [-1, 1].
float randomRowOffset();
// Generates the cloud image and uploads it, with mipmaps, as ID[0].
void uploadClouds();
// Loads the grass image at `path` and uploads it as ID[1].
void uploadGrassFrom(const std::string& path);
// The same with the working directory's "../grassblades.tga".
void uploadGrass();
