// Start-up steps shared by the program and the tests that open a real window.
#pragma once

#include "sound/sample_rate.h"

// The sound library's rate and folder, the random seed, the empty event
// queue and the eight voices. A sound file a voice cannot read throws.
void makeVoices(unsigned sampleRate = kSampleRate);
// Creates the twenty trees with their offsets, then publishes numTrees.
void plantTrees();
// Generates the cloud image and uploads it, with mipmaps, as ID[0].
void uploadClouds();
// Loads "../grassblades.tga" and uploads it as ID[1].
void uploadGrass();
