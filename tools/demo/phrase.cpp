#include "tools/demo/phrase.h"

#include <algorithm>

std::vector<PhraseStep> demoPhrase() {
  std::vector<PhraseStep> p;
  // A slow line in D minor, one note at a time: the slowest growth.
  const int melody[] = {62, 65, 69, 67, 65, 64, 62, 60, 62, 65, 69, 72, 70, 69, 67, 65, 64, 62};
  for (int n : melody) p.push_back({0.7, {n}, 70});
  // Chords of three to five notes: the middle speed.
  const std::vector<std::vector<int>> chords = {
      {50, 57, 62}, {46, 53, 62, 65}, {48, 55, 60, 64, 67}, {45, 52, 57, 61},
      {50, 57, 62, 65}, {43, 50, 55, 58, 62}, {45, 52, 57, 60, 64}, {50, 57, 62},
      {46, 53, 58, 62}, {48, 55, 60, 64}};
  for (const auto& c : chords) p.push_back({2.0, c, 80});
  // Wide chords of six to eight notes: the fastest growth.
  const std::vector<std::vector<int>> wide = {
      {38, 45, 50, 57, 62, 65},         {34, 41, 46, 53, 58, 62, 65},
      {36, 43, 48, 55, 60, 64, 67, 72}, {33, 40, 45, 52, 57, 61, 64},
      {38, 45, 50, 57, 62, 65, 69, 74}, {31, 38, 43, 50, 55, 58, 62},
      {33, 40, 45, 52, 57, 60, 64, 69}, {38, 45, 50, 57, 62, 65, 69}};
  for (const auto& c : wide) p.push_back({3.0, c, 90});
  p.push_back({1.0, {}, 0});  // let the last chord ring out
  return p;
}

StepChange changeBetween(const std::vector<int>& from, const std::vector<int>& to) {
  StepChange c;
  for (int n : to)
    if (std::find(from.begin(), from.end(), n) == from.end()) c.on.push_back(n);
  for (int n : from)
    if (std::find(to.begin(), to.end(), n) == to.end()) c.off.push_back(n);
  return c;
}
