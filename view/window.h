// Window-level GL set-up and the window callbacks other than display and
// character keys.
#pragma once

#include "view/pt3d.h"

void initialize();
void idleFunc();
void reshapeFunc(int width, int height);
void specialFunc(int key, int x, int y);
// Multiplies the current matrix by the look-at of from, to and up.
void changeLookAt(pt3d from, pt3d to, pt3d up);
