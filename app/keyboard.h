// Character keys: five viewpoints, growth by hand, and quitting.
#pragma once

void keyboardFunc(unsigned char key, int x, int y);
// Ends the process at once with status 1, without running static
// destructors while the MIDI and audio callbacks may still be live.
[[noreturn]] void quitNow();
