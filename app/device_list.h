// --list: the MIDI input sources of every back end that opens and the
// audio devices, printed on standard output.
#pragma once

#include <iosfwd>

// Returns the status to exit with: 0, also when there is no source or no
// device (it says so).
int printDeviceList(std::ostream& out);
