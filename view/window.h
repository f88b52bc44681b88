// Window-level GL set-up and the window callbacks other than display and
// character keys.
#pragma once

#include "view/pt3d.h"

// The sky blue every frame starts from, as glClearColor takes it.
constexpr float kClearColour[4] = {0.5f, 0.69f, 0.99f, 1.0f};

void initialize();
void idleFunc();
void reshapeFunc(int width, int height);
void specialFunc(int key, int x, int y);
// Multiplies the current matrix by the look-at of from, to and up.
void changeLookAt(pt3d from, pt3d to, pt3d up);
// The eye the last reshape based the view on: each frame's look-at is
// multiplied onto the look-at from there.
pt3d baseEye();
