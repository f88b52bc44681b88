// The program's duplex audio stream of 64-bit float samples on the default
// devices. Every library error ends the process with status 1 after the
// library's message.
#pragma once

#include <rtaudio/RtAudio.h>

class MyAudio {
 public:
  MyAudio(unsigned int channels, float sampleRate, unsigned int bufferFrames);
  ~MyAudio();
  MyAudio(const MyAudio&) = delete;
  MyAudio& operator=(const MyAudio&) = delete;

  // Opens the stream; the library may change the frame count per buffer.
  void setup(RtAudioCallback callback, void* userData);
  void start();
  // Stops and closes the stream if there is one; harmless otherwise.
  void stop();
  unsigned int bufferSize() const { return bufferFrames; }

 private:
  RtAudio* audio;
  unsigned int channels;
  float sampleRate;
  unsigned int bufferFrames;
};
