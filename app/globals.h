// Shared state of the piece. Five threads meet here (window, growth,
// camera, MIDI input, audio); every word that more than one of them touches
// is an atomic, read and written whole, with no ordering needed between them.
#pragma once

#include <atomic>
#include <vector>

#include "midi/midi_event_q.h"

class Tree;
class Synthetizer;

constexpr int kMaxTrees = 20;
// The synthesizer's voices: each note-on takes the next one in turn, the
// ninth the first's place, and the mix divides their sum by this count for
// the headroom of every voice sounding at once.
constexpr int kVoices = 8;

// The row of trees, filled once at start-up before numTrees is published.
extern std::vector<Tree*> trees;
// Published with release once every entry of trees is ready; read with acquire.
extern std::atomic<int> numTrees;
extern std::atomic<int> currTree;
extern float treepos[kMaxTrees];

extern std::atomic<float> g_growth;
extern std::atomic<float> g_fastgrowth;
extern std::atomic<bool> g_keepGrowing;   // one or two held notes
extern std::atomic<bool> g_keepGrowing1;  // three to five
extern std::atomic<bool> g_keepGrowing2;  // six to eight
extern std::atomic<bool> g_moveback;

extern Synthetizer* g_synth[kVoices];
// Written by the notes' one producer at a time: the MIDI thread, or the
// watcher's release while no MIDI callback can run (app/growth_control.h).
extern int g_soundNote[kVoices];
// Beside each entry, by the same producer: the channel (0 to 15) of the
// voice's note, or of the last it played (-1 before any), and whether the sustain pedal
// holds it, its key up. A voice the pedal holds keeps its note number: it
// sounds, and counts as held.
extern int g_soundChannel[kVoices];
extern bool g_pedalHeld[kVoices];
extern std::atomic<int> g_currSound;
extern MidiEventQ g_midiQ;

extern char texture[256][256][3];
extern unsigned int ID[2];  // GL texture names: 0 clouds, 1 grass
