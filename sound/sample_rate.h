// The sample rate the stream is asked for and the sound files are made at.
#pragma once

constexpr unsigned int kSampleRate = 44100;
