// Choosing a MIDI source by name: the rule --midi and ARBORVANCE_MIDI
// follow at start, and the one a lost source is found again by. Pure: it
// reads listings, it opens nothing.
#pragma once

#include <string>
#include <vector>

// Ports that only echo what other programs send ("Midi Through" under
// ALSA); a keyboard is never one, so they come after every other source.
inline bool isMidiThrough(const std::string& name) { return name.rfind("Midi Through", 0) == 0; }

// True when `part` occurs in `name`, letters compared without case. An
// empty part occurs everywhere.
bool nameContains(const std::string& name, const std::string& part);

// The sources one back end of the MIDI library lists, in its order.
struct BackEndSources {
  std::string backEnd;  // the library's name for it, e.g. "jack"
  std::vector<std::string> names;
};

// Where a chosen source is: indices into a listing, or -1, -1.
struct SourcePlace {
  int backEnd = -1;
  int index = -1;
  bool found() const { return backEnd >= 0; }
};

// The source the piece opens, at start and when it looks for one again: the
// first, across the back ends in their order, whose name contains
// `wanted`; with `wanted` empty, the first that is not a Midi Through port,
// or else the first Midi Through port, since a sequencer may be routed
// through it.
SourcePlace chooseSource(const std::vector<BackEndSources>& listing, const std::string& wanted);

// The same without the Midi Through fallback: what a keyboard would be.
SourcePlace chooseRealSource(const std::vector<BackEndSources>& listing, const std::string& wanted);

// The source named exactly `name` on the back end `backEnd`.
SourcePlace findSource(const std::vector<BackEndSources>& listing, const std::string& backEnd,
                       const std::string& name);

// Every name of the listing, separated by ", ", or "none".
std::string joinSourceNames(const std::vector<BackEndSources>& listing);
