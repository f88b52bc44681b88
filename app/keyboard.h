// Character keys: five viewpoints, growth by hand, and quitting.
#pragma once

void keyboardFunc(unsigned char key, int x, int y);
// Ends the process with status 1 through the shutdown steps
// (app/shutdown.h): the streams stop first, no static destructor runs.
[[noreturn]] void quitNow();
