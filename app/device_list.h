// --list: the MIDI input sources of every back end that opens and the
// audio devices of the route the stream would take (sound/audio_route.h),
// printed on standard output. The JACK route is listed from the piece's
// own probe of the server, never by the audio library's probing of every
// API it knows.
#pragma once

#include <iosfwd>
#include <string>

#include "sound/audio_route.h"

// Returns the status to exit with: 0, also when there is no source or no
// device (it says so).
int printDeviceList(std::ostream& out, AudioApi api = AudioApi::automatic);

// The line under the ALSA devices where a sound server listens (its socket
// is there): ALSA's default device is then most likely that server's ALSA
// plugin, whose channels and rates are the plugin's, not what the server
// runs at. Empty where neither listens; PipeWire where both do (its own
// Pulse server).
std::string alsaServerNote(bool pipewireListens, bool pulseListens);
