// Start-up steps shared by the program and the tests that open a real window.
#pragma once

#include <optional>
#include <string>

#include "app/piece_files.h"

// What the scene is built from: the piece, its render and the tests that
// open a real window build it the same way, so none drifts from the others.
struct SceneSetup {
  std::optional<unsigned> seed;  // --seed: the scene's and the voices' draws start here
  double replant = -1.0;         // --replant's seconds; negative: never
  std::string grass;             // the grass image's path; empty: no grass image
};

// After the voices are made and with the window's GL current: seeds the
// draws (rand(), which the voices' grains share, and the scene's own
// generator), plants the twenty trees, sets up the replanting, uploads
// the clouds and the grass, and leaves texturing off between frames.
void buildScene(const SceneSetup& setup);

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
