// Start-up steps shared by the program and the tests that open a real window.
#pragma once

// Creates the twenty trees with their offsets, then publishes numTrees.
void plantTrees();
// Generates the cloud image and uploads it, with mipmaps, as ID[0].
void uploadClouds();
// Loads "../grassblades.tga" and uploads it as ID[1].
void uploadGrass();
