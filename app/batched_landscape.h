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
// and the wall covers the clear colour. The hill's overlay lies over the
// white hill, the ground and the wall alike, and keeps its blending.
//
// From an eye above the ground's square, or above its plane not far beyond
// its near edge, the ground hides the far planes below it (the wall, the
// hill and its overlay) down to some depth: those parts are left out.
#pragma once

// Half the side of the ground's square (drawTerrain).
constexpr float kGroundHalfWidth = 10.0f;

// Whether the eye, at (x, y, z) in the scene frame, sees the ground layer
// only over the ground and the sky wall only over the clear colour.
bool layersLieOverOneColour(float x, float y, float z);
// How far below the ground the ground hides the plane z = planeZ from that
// eye: every point of the plane with x within the square and y from the
// result up to 0; a large negative number when it hides all below, 0 when
// it hides nothing (the eye below the ground, too close to it for the near
// plane, beside the square or behind the plane).
float groundHidesDownTo(float planeZ, float x, float y, float z);

// The cloud texture blended beforehand at the layers' alpha (0.08) over
// the white ground and over the clear colour; made on first use after the
// cloud texture is uploaded, filtered and repeated as it is. Window thread,
// with the GL context current.
unsigned groundOverWhite();
unsigned skyOverClearColour();
