// The window's failures as ways out through the piece's stop path: an error
// the X server reports ("BadDrawable" once the window is destroyed under the
// piece), the display's connection lost, and the window library's own fatal
// errors. Left to themselves, Xlib's default handlers and freeglut's print a
// line and call exit(1) from inside the library, past the stop steps, so a
// recording is left unfinished.
//
// Each prints one line on stderr and ends through endOnFailure(1)
// (core/failure.h), which never returns: Xlib forbids any call on the
// display inside its handlers and ends the process itself if the lost
// display's handler returns, and freeglut's callers of its error function
// do not expect it back. None of the stop steps calls X or GLUT, so they
// may run from inside the handler. The handlers belong to the process
// (Xlib keeps one of each), so installing them before the display opens
// covers glutInit and the window's creation too; freeglut sets a handler
// of its own only around its context creation, and puts back the one it
// found.
//
// A window that another client destroys (xdotool windowclose) is unmapped
// first, and freeglut passes over its destruction: it then takes the window
// for hidden and draws no more frames in it, so no request of the piece
// would ever meet the error, and the piece would play on with no window.
// endWhenTheWindowIsDestroyed asks the server about the window each time
// it is hidden: a destroyed one gives the X error, and its way out.
//
// A connection of the piece's own besides the window's (the screen hold's)
// is opened with outliveDisplay: its server going away then fails the call
// that meets it, which returns, instead of ending the process there. Its
// stop step gives it back as the window's loss runs the stop path, and the
// steps after it (the recording's) still run. A connection opened without
// it ends the process from inside Xlib once lost, as Xlib's default does.
// Which connection is the window's is learnt by endWhenTheWindowIsDestroyed;
// before it, any loss ends the piece.
//
// Window thread (the window library's calls): endOnWindowSystemErrors
// before glutInit, endWhenTheWindowIsDestroyed once the window exists.
// outliveDisplay on the thread that opened the connection.
#pragma once

#include <X11/Xlib.h>

// `program` names the program in the window library's lines, as freeglut's
// own do.
void endOnWindowSystemErrors(const char* program);
void endWhenTheWindowIsDestroyed();
void outliveDisplay(Display* display);
