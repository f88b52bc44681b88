// The program's audio stream of 64-bit float samples, through the sound API
// the piece chooses (sound/audio_route.h; under JACK with the server looked
// at first, sound/jack_probe.h): duplex on the default devices (or on the
// output device asked for), and output alone when a duplex stream cannot
// be had. It is asked for at one rate; a device or a
// sound server that refuses it is opened at the rate it runs at instead,
// with one line. A failure at start-up is thrown as a StartupError
// (core/failure.h) carrying the library's message, status 1.
//
// Start-up opens it on the main thread, reads its rate, and starts it once
// the voices are made at that rate; from then on the watcher reopens it on
// its own thread after the sound server went away or changed the buffer
// size under it, and the way out stops it. The library closes a stream
// whose server went away on a thread of its own; isOpen reads that.
//
// The library's warnings and errors come, once a stream is open, to one
// notice function, on whichever thread the library is on (JACK's process
// thread among them); it only prints them, as the library would, and
// raises a flag when the stream can no longer play as it is: the one word
// of state a callback without a user-data pointer has.
#pragma once

#include <rtaudio/RtAudio.h>

#include <string>
#include <vector>

#include "sound/audio_route.h"
#include "sound/jack_probe.h"

class MyAudio {
 public:
  // `api` is --audio-api's choice (sound/audio_route.h).
  MyAudio(unsigned int channels, unsigned int sampleRate, unsigned int bufferFrames,
          AudioApi api = AudioApi::automatic);
  ~MyAudio();
  MyAudio(const MyAudio&) = delete;
  MyAudio& operator=(const MyAudio&) = delete;

  // Chooses the route (one line says which), then opens the stream, not
  // yet started; the library may change the frame
  // count per buffer, and the device the rate. `device` (an id or a part of
  // a name) chooses the output device, and the input too when it has
  // inputs; empty: the default ones. A device that matches nothing throws
  // one line naming the devices there are.
  void setup(RtAudioCallback callback, void* userData, const std::string& device = "");
  void start();
  // Stops and closes the stream if there is one; harmless otherwise.
  void stop();
  unsigned int bufferSize() const { return bufferFrames; }
  // The rate the open stream runs at, as the library reports it once open
  // (never merely the rate asked for: a device may give another).
  unsigned int streamRate() const { return rate; }
  // False once the stream is closed, by stop or by the library.
  bool isOpen() const { return audio != nullptr && audio->isStreamOpen(); }
  // The stream opened as setup opened it, on a new library object, and
  // started unless `andStart` is false; false, quietly, while that cannot
  // be done. Clears needsReopen.
  bool reopen(bool andStart = true);
  // Starts a stream reopen left stopped; false if the library refuses.
  bool startQuietly();

  // True once the library has said the open stream cannot play on as it is
  // (a JACK server's buffer size changed under it, or an error of its
  // own): it must be closed and opened again.
  static bool needsReopen();

 private:
  // The duplex stream, or the output alone when that fails, at the rate
  // asked for or else at the device's own; false with the refusal of the
  // rate asked for in `error`.
  bool openStream(RtAudio& library, bool announce, RtAudioError* error);
  // The JACK server looked at again, and PipeWire's JACK asked for the
  // graph's own cycle before the library's client opens; false when no
  // server answers or it lists no device.
  bool lookAtJack();
  // The device names the route lists: the probe's under JACK, so that the
  // library opens no client of its own to count them.
  std::vector<std::string> deviceNames(RtAudio& library) const;

  RtAudio* audio;
  AudioApi asked;
  AudioRoute route;
  JackGraph graph;
  unsigned int channels;
  unsigned int askedRate;
  unsigned int rate;
  unsigned int askedFrames;
  unsigned int bufferFrames;
  RtAudioCallback callback;
  void* userData;
  std::string device;
};
