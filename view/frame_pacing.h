// Paces the window's frames: vertical sync where the GL offers swap control
// (GLX_EXT_swap_control, GLX_MESA_swap_control or GLX_SGI_swap_control), a
// timer at maxFps where it does not, nothing with maxFps 0. Writes one line
// on stderr saying which. Window thread, once the window's context is
// current and before the main loop.
#pragma once

void startFramePacing(int maxFps);
