// Where the eye of a frame stands in the frame's model coordinates. The
// frame's view is two look-ats multiplied (view/window.h): the one the last
// reshape made, then the current camera's, both at the same target and up;
// the eye is the origin of that product's eye space taken back through it.
#pragma once

#include "view/pt3d.h"

// The eye of look-at(base) times look-at(current), both towards `to` with
// up direction `up`, as gluLookAt builds them.
pt3d composedEye(pt3d base, pt3d current, pt3d to, pt3d up);

// The direction that look-at product looks in, in the same coordinates.
pt3d composedForward(pt3d base, pt3d current, pt3d to, pt3d up);
