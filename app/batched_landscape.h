// The landscape as the batched drawing draws it: the pictures of
// drawTerrain, drawClouds and drawSnow (app/frame.h) with fewer fragments
// shaded and none blended.
//
// Two faint cloud layers of the literal drawing are blended over one
// colour wherever they show, as long as the eye stands above the ground and
// on the scene's side of the sky wall: the ground layer over the white
// ground, the sky wall over the clear colour, nothing lying behind it.
// Blending a texture over one fixed colour is that texture blended into the
// colour beforehand, so there each layer is drawn opaque, with its texture
// made that way once: the ground and its layer become one textured ground,
// and the wall covers the clear colour. Its half below the ground is left
// out while the eye stands over the ground's square, where the ground hides
// that half from every direction. The hill's overlay lies over the white
// hill, the ground and the wall alike, and keeps its blending.
#pragma once

// Whether the eye, at (x, y, z) in the scene frame, sees the ground layer
// only over the ground and the sky wall only over the clear colour.
bool layersLieOverOneColour(float x, float y, float z);
// Whether the ground hides the sky wall below it from that eye: above the
// ground, clear of the near plane, and over the ground's square.
bool groundHidesBelowFrom(float x, float y, float z);

// The cloud texture blended beforehand at the layers' alpha (0.08) over
// the white ground and over the clear colour; made on first use after the
// cloud texture is uploaded, filtered and repeated as it is. Window thread,
// with the GL context current.
unsigned groundOverWhite();
unsigned skyOverClearColour();
