// A granulator whose sound file is played at the rate the stream runs at.
// The library's granulator steps one sample of its file per tick, so a
// file made at 44100 Hz would sound higher, and its grains' content
// shorter, at 48000 Hz. Here the file is resampled once, as it is loaded,
// from its own header's rate to the library's rate; grain timings follow
// that rate in the library itself.
#pragma once

#include <stk/Granulate.h>

#include <string>

class ResampledGranulate : public stk::Granulate {
 public:
  // The library's default constructor leaves the granulator's file pointer
  // unset, and setVoices copies it into every grain before a file resets
  // it. A stale value then makes a grain's wrap-around loop run for ages,
  // or forever, on the audio thread: here it starts at the file's start.
  ResampledGranulate() { gPointer_ = 0; }

  // Reads the WAV file at `path` as openFile does (throwing its StkError
  // for a file it cannot read), at stk::Stk::sampleRate().
  void openResampled(const std::string& path);
};

// `frames` (interleaved, `channels` a frame) from `fromRate` to `toRate`,
// with band-limited interpolation; the same frames where the rates agree.
stk::StkFrames resampleFrames(const stk::StkFrames& frames, double fromRate, double toRate);
