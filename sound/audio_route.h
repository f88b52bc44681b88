// Which sound API the stream goes through, chosen by the piece itself. The
// audio library, asked for no API, would probe every one it was built with
// in turn, and its Pulse probe copies each sink's description unchecked:
// one sink without a description (a null sink, an effect's or a
// recorder's virtual sink) is enough to crash it, and it complains on
// every start where no Pulse server runs. So the piece names one API:
// a JACK server that answers (jackd, or PipeWire's JACK under pw-jack),
// otherwise ALSA's default device (on a PipeWire or PulseAudio desktop,
// their ALSA plugin). --audio-api forces one. Pure: it opens nothing.
#pragma once

#include <string>

// What --audio-api asks for.
enum class AudioApi { automatic, jack, alsa };

// A route the stream can take.
enum class AudioRoute { jack, alsa };

// "jack" or "alsa" (any case) into `api`; false for any other text.
bool readAudioApi(const std::string& text, AudioApi& api);

// The route for what was asked and whether a JACK server answered; a
// forced route is taken even where it cannot open, so that its failure is
// the one reported.
AudioRoute chooseAudioRoute(AudioApi asked, bool jackAnswers);

// The one start-up line naming the route: the JACK server's name is given
// for JACK, empty for ALSA.
std::string audioRouteLine(AudioRoute route, const std::string& jackServer);
