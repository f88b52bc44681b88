// The piece's window, shared by the program and what draws in a real window.
#pragma once

// Creates the "ARBORVANCE" window at view/window.h's size and place,
// double-buffered with depth, shows frames through displayFunc and sets the
// GL state they need. glutInit must have run. Returns the window's id.
int openLandscapeWindow();

struct Options;
// The piece's own start of the window library and its window: GLUT's X
// options, closing the window as a way out through the stop steps, full
// screen if asked for; the screen kept from blanking (view/screen_hold.h)
// while full screen (--fullscreen, F11) and with --hold-screen, given back
// by a stop step.
void openWindow(const Options& options);
