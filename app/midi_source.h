// The piece's MIDI source: a MIDI file played by a thread of its own
// (--midi-file), or the MIDI input port. Both feed midiCallback.
#pragma once

#include "app/options.h"

// Before anything opens: with --midi-file, reads the whole file, or ends
// the process with one line and status 1. Without it, does nothing.
// `delay` is ARBORVANCE_MIDI_FILE_DELAY's value, or null: seconds between
// the start and the file's first pass, which lets a recorder started from
// outside, once the piece is up, catch the opening notes.
void loadMidiFile(const Options& options, const char* delay);

// Start-up's MIDI step: opens the port the options choose, unless a MIDI
// file was loaded. Returns the port, or null when the notes come from the file.
class MyMidi;
MyMidi* startMidiSource(const Options& options);

// The last step before the main loop: starts the file's player thread, if a
// file was loaded, so its first notes are not heard before the landscape
// is drawn.
void playMidiFile();

// After it returns no MIDI message is delivered any more. For every way out
// of the piece; safe to call twice.
void stopMidiSource();
