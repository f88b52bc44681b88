// Window-level GL set-up and the window callbacks other than display and
// character keys.
#pragma once

#include "view/pt3d.h"

// The window's size and place as it opens, and as leaving full screen puts
// it back. The size is the framing the eye and the forest are composed in:
// pictures of other shapes keep it (fieldOfViewKeepingFraming).
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 750;
constexpr int kWindowX = 50;
constexpr int kWindowY = 50;

// The sky blue every frame starts from, as glClearColor takes it.
constexpr float kClearColour[4] = {0.5f, 0.69f, 0.99f, 1.0f};

// The window's callbacks, the GL state and the random seed.
void initialize();
// The GL state every frame relies on (depth test, blending, smoothing,
// the clear colour): the window's, and the offline render's.
void setSceneState();
void idleFunc();
// setView with the window's field of view.
void reshapeFunc(int width, int height);

// The vertical field of view, in degrees, of the window at any size.
constexpr double kFieldOfView = 45.0;
// The viewport and projection for a picture of this size, with a vertical
// field of view of `fieldOfView` degrees, and the view's base: the look-at
// of the eye as it is now, on which every frame multiplies its own.
void setView(int width, int height, double fieldOfView);
// The field of view that shows all of the window's opening framing in a
// picture of this size: 45 degrees for one as wide or wider (wider shows
// more at the sides), more for a narrower one (it shows more above and
// below).
double fieldOfViewKeepingFraming(int width, int height);
void specialFunc(int key, int x, int y);
// Multiplies the current matrix by the look-at of from, to and up.
void changeLookAt(pt3d from, pt3d to, pt3d up);
// The eye the last reshape based the view on: each frame's look-at is
// multiplied onto the look-at from there.
pt3d baseEye();
