// The eight voices of g_synth, made at the rate the stream runs at, and
// made anew when the stream comes back at another.
//
// Threads: makeVoices on the main thread before the MIDI input opens and
// the stream starts; remakeVoices on the watcher's thread while the
// stream is stopped and the MIDI input closed. The MIDI callback (and so
// the file's player) and the growth thread's granular switch use the
// voices only inside voicesInUse, which remakeVoices shuts while it swaps
// them, so none of them ever touches a voice being replaced.
#pragma once

#include "core/callback_gate.h"
#include "sound/synthetizer.h"

extern CallbackGate voicesInUse;

// The sound library's rate and folder, the random seed, the empty event
// queue and the eight voices at `rate`, each with the three sounds of
// `files`. A sound file a voice cannot read throws a StartupError.
void makeVoices(const Synthetizer::SoundFiles& files, unsigned int rate);

// The voices made again at `rate` from the same files, every note let go;
// the old ones freed. A sound file that can no longer be read ends the
// piece with its line.
void remakeVoices(unsigned int rate);
