/*
 * Turns the option's text into an AudioApi, that and the JACK probe's answer into a route, and the
 * route into its start-up line; one table serves both the reading and the forcing.
 */
#include "sound/audio_route.h"

#include <algorithm>
#include <cctype>

namespace {

struct RouteRow {
  AudioRoute route;
  AudioApi forced;
  const char* name;
};
// Every route there is, in the order the piece prefers them.
constexpr RouteRow kRoutes[] = {
    {AudioRoute::jack, AudioApi::jack, "jack"},
    {AudioRoute::alsa, AudioApi::alsa, "alsa"},
};

}  // namespace

bool readAudioApi(const std::string& text, AudioApi& api) {
  std::string lowered = text;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const RouteRow& row : kRoutes)
    if (lowered == row.name) {
      // `api` is written only on a match, so unknown text leaves it as it was.
      api = row.forced;
      return true;
    }
  return false;
}

AudioRoute chooseAudioRoute(AudioApi asked, bool jackAnswers) {
  // `automatic` matches no row and falls through to the probe's answer; a forced alsa wins even
  // when JACK answers.
  for (const RouteRow& row : kRoutes)
    if (asked == row.forced) return row.route;
  return jackAnswers ? AudioRoute::jack : AudioRoute::alsa;
}

std::string audioRouteLine(AudioRoute route, const std::string& jackServer) {
  if (route == AudioRoute::jack)
    return "arborvance: sound through JACK (server \"" + (jackServer.empty() ? std::string("default") : jackServer) +
           "\")";
  return "arborvance: sound through ALSA's default device";
}
