/*
 * Defines the state the threads share, with its values before start-up: no trees, no growth, no
 * voices.
 */
#include "app/globals.h"

std::vector<Tree*> trees;
std::atomic<int> numTrees{0};
std::atomic<int> currTree{0};
float treepos[kMaxTrees] = {};

std::atomic<float> g_growth{0.0f};
std::atomic<float> g_fastgrowth{0.0f};
std::atomic<bool> g_keepGrowing{false};
std::atomic<bool> g_keepGrowing1{false};
std::atomic<bool> g_keepGrowing2{false};
std::atomic<bool> g_moveback{false};

// Null until filled; the note code calls through these without a check.
Synthetizer* g_synth[kVoices] = {};
int g_soundNote[kVoices] = {};
int g_soundChannel[kVoices] = {};
bool g_pedalHeld[kVoices] = {};
std::atomic<int> g_currSound{0};
MidiEventQ g_midiQ;

char texture[256][256][3] = {};
unsigned int ID[2] = {0, 0};
