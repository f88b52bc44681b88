// The program's audio stream of 64-bit float samples: duplex on the default
// devices (or on the output device asked for), and output alone when a
// duplex stream cannot be had. A failure at start-up is thrown as a
// StartupError (core/failure.h) carrying the library's message, status 1.
//
// Start-up opens it on the main thread; from then on the watcher reopens it
// on its own thread after the sound server went away, and the way out
// stops it. The library closes a stream whose server went away on a thread
// of its own; isOpen reads that.
#pragma once

#include <rtaudio/RtAudio.h>

#include <string>

class MyAudio {
 public:
  MyAudio(unsigned int channels, float sampleRate, unsigned int bufferFrames);
  ~MyAudio();
  MyAudio(const MyAudio&) = delete;
  MyAudio& operator=(const MyAudio&) = delete;

  // Opens the stream; the library may change the frame count per buffer.
  // `device` (an id or a part of a name) chooses the output device, and the
  // input too when it has inputs; empty: the default ones. A device that
  // matches nothing throws one line naming the devices there are.
  void setup(RtAudioCallback callback, void* userData, const std::string& device = "");
  void start();
  // Stops and closes the stream if there is one; harmless otherwise.
  void stop();
  unsigned int bufferSize() const { return bufferFrames; }
  // False once the stream is closed, by stop or by the library.
  bool isOpen() const { return audio != nullptr && audio->isStreamOpen(); }
  // The stream opened as setup opened it, on a new library object, and
  // started; false, quietly, while that cannot be done.
  bool reopen();

 private:
  // The duplex stream, or the output alone when that fails; false with the
  // last refusal in `error`.
  bool openStream(RtAudio& library, bool announce, RtAudioError* error);

  RtAudio* audio;
  unsigned int channels;
  float sampleRate;
  unsigned int bufferFrames;
  RtAudioCallback callback;
  void* userData;
  std::string device;
};
