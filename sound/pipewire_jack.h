// On a PipeWire desktop no JACK server answers through the system's
// libjack (JACK2's), so the piece would play through ALSA's default
// device, PipeWire's ALSA plugin: three of the graph's cycles later, at
// the sink, than through PipeWire's own JACK library. pw-jack does
// nothing but put that library's folder first in LD_LIBRARY_PATH and run
// the program; the piece does the same for itself: where the sound would
// otherwise go through ALSA, a PipeWire server listens and its JACK
// library is installed, it runs its own program again with that folder
// first, and the JACK probe then answers through PipeWire's libjack.
//
// Called first in main, once the options are read and before any thread,
// window or sound client exists: the process is replaced, so nothing it
// began survives. An environment marker set for the new program, and the
// folder found in LD_LIBRARY_PATH, keep it from doing so twice. An exec
// that fails leaves everything as it was: the sound then goes through
// ALSA as before.
#pragma once

#include <string>

#include "sound/audio_route.h"

// The folder of PipeWire's JACK library, as pw-jack names it with the
// dynamic loader's ${LIB} expanded for this build's architecture.
extern const char* const kPipewireJackFolder;
// Set to "1" in the environment of the program run again.
extern const char* const kOnPipewireJackMarker;

// What decides the move, each read from the system at start-up.
struct PipewireJackFacts {
  AudioApi asked = AudioApi::automatic;  // --audio-api
  bool playsLive = true;                 // not rendering a film, which needs no sound
  bool alreadyOnIt = false;              // marker set, folder in LD_LIBRARY_PATH, or the libjack loaded is PipeWire's
  bool pipewireListens = false;          // the PipeWire server's socket is there
  bool libraryInstalled = false;         // PipeWire's libjack.so.0 is in its folder
  bool jackAnswers = false;              // a JACK server answers through the libjack loaded now
};

// Whether to run again on PipeWire's JACK. Pure.
bool movesToPipewireJack(const PipewireJackFacts& facts);

// The PipeWire server's socket as PipeWire finds it: PIPEWIRE_REMOTE's
// name (an absolute path as it is), else "pipewire-0", in
// PIPEWIRE_RUNTIME_DIR, else XDG_RUNTIME_DIR; empty when neither is set.
// Each argument may be null (unset). Pure.
std::string pipewireSocketPath(const char* runtimeDir, const char* xdgRuntimeDir, const char* remote);

// Whether a colon-separated LD_LIBRARY_PATH (null: unset) holds `folder`
// or pw-jack's own unexpanded form of it. Pure.
bool libraryPathHolds(const char* libraryPath, const std::string& folder);

// LD_LIBRARY_PATH with `folder` first, as pw-jack builds it, except that
// an empty one gains no empty entry (the working directory). Pure.
std::string libraryPathWith(const char* libraryPath, const std::string& folder);

// Runs the program again on PipeWire's JACK when movesToPipewireJack says
// so; returns only where it does not (or the exec failed).
void runOnPipewireJackWhereBetter(AudioApi asked, bool playsLive, char** argv);
