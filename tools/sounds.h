// The three sound files of the granular layers, one per tree type.
#pragma once

#include <string>
#include <vector>

#include "sound/sample_rate.h"

constexpr double kSoundRate = kSampleRate;
constexpr double kSoundPeak = 0.5;

// Mono samples at kSoundRate, peak kSoundPeak.
std::vector<double> makeFill();       // airy filtered noise with a slow swell
std::vector<double> makeClockwork();  // steady ticks and tocks
std::vector<double> makeWhine();      // high tone with a slight vibrato

// Writes samples as a mono 16-bit WAV file at kSoundRate through STK;
// STK's own error is thrown as stk::StkError.
void writeWav(const std::string& path, const std::vector<double>& samples);
