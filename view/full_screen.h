// Full screen, from --fullscreen and the F11 key. While full screen the
// pointer is hidden; leaving puts the window back at its opening size and
// place. The reshape callback makes the perspective follow either way.
// Window thread only.
#pragma once

#include "view/window.h"

void setFullScreen(bool on);
// Called on the window thread after each setFullScreen, with its `on`.
void onFullScreenChange(void (*listener)(bool fullScreen));
void toggleFullScreen();
bool isFullScreen();
