// The stream callback that mixes the eight voices of g_synth into both
// output channels. Its signature is the audio library's stream callback
// (the status flags are an unsigned int there too). A non-null user data
// pointer is a Recorder (sound/recorder.h), handed every buffer once mixed.
// It passes through libraryCallbacks (core/callback_gate.h): once that is
// shut, every buffer is silence and the recorder gets nothing.
#pragma once

#include <cstdint>

int audioCallback(void* outputBuffer, void* inputBuffer, unsigned int nBufferFrames,
                  double streamTime, unsigned int status, void* userData);

// The frames of a period: what the live piece asks the stream for (about
// 12 ms at 44100 Hz; a sound server may hand it periods of its own), and the
// block the offline render mixes in, so a film's sound is made in the blocks
// the live piece plays.
constexpr unsigned int kPeriodFrames = 512;

// The status flag the stream sets on a buffer that follows an output
// underrun (the audio library's RTAUDIO_OUTPUT_UNDERFLOW).
constexpr unsigned int kOutputUnderflow = 0x2;

// Output underruns the stream has reported to the callback so far.
std::uint64_t outputUnderruns();
