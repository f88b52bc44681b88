// The demo performer's built-in phrase: a minute of held notes and chords
// that moves through all three growth speeds.
#pragma once

#include <vector>

struct PhraseStep {
  double seconds;             // how long this step holds
  std::vector<int> notes;     // the notes held during it
  int velocity;
};

// Single notes (one held), then chords of three to five, then of six to eight.
std::vector<PhraseStep> demoPhrase();

// Note changes between two steps: the new notes go on before the old ones go
// off, so the held count never falls to zero and growth never stalls; a note
// both steps share keeps sounding.
struct StepChange {
  std::vector<int> on;
  std::vector<int> off;
};
StepChange changeBetween(const std::vector<int>& from, const std::vector<int>& to);
