// The watch over the rig: the source watcher (midi/source_watcher.h) bound
// to the piece's MIDI input, audio stream and voices.
#pragma once

#include <string>

class MyAudio;
class MyMidi;

// Starts the watcher thread once the input and the stream are up; `midi`
// may have no source yet (--wait-for-midi), or be null when the notes come
// from no port: then only the sound server is watched. `wanted` is
// --midi's text.
void startRigWatch(MyMidi* midi, MyAudio& audio, const std::string& wanted);
// Ends the watcher thread; safe to call twice or without a start. It must
// come before the stream and the input are stopped, which it would reopen.
void stopRigWatch();
