#include "sound/my_audio.h"

#include <cstdio>
#include <iostream>

#include "app/shutdown.h"

namespace {

// The stream is set up once the MIDI input delivers: exit() would run the
// static destructors (the event queue, the library's sine table) while the
// callbacks still use them. The shutdown steps close the input first.
[[noreturn]] void endProcess() { shutDown(1); }

[[noreturn]] void fail(const RtAudioError& error) {
  error.printMessage();
  endProcess();
}

}  // namespace

MyAudio::MyAudio(unsigned int channels, float sampleRate, unsigned int bufferFrames)
    : audio(nullptr), channels(channels), sampleRate(sampleRate), bufferFrames(bufferFrames) {}

MyAudio::~MyAudio() {
  if (audio != nullptr) {
    stop();
    delete audio;
  }
}

void MyAudio::setup(RtAudioCallback callback, void* userData) {
  if (callback == nullptr) {
    std::cerr << "No callback provided!" << std::endl;
    endProcess();
  }
  try {
    audio = new RtAudio(RtAudio::UNSPECIFIED);
  } catch (RtAudioError& error) {
    fail(error);
  }
  if (audio->getDeviceCount() == 0) {
    std::cout << "no audio devices found!" << std::endl;
    endProcess();
  }
  audio->showWarnings(true);

  RtAudio::StreamParameters input;
  input.deviceId = audio->getDefaultInputDevice();
  input.nChannels = channels;
  input.firstChannel = 0;
  RtAudio::StreamParameters output;
  output.deviceId = audio->getDefaultOutputDevice();
  output.nChannels = channels;
  output.firstChannel = 0;

  // Without an error callback the library throws its error on failure.
  try {
    audio->openStream(&output, &input, RTAUDIO_FLOAT64, static_cast<unsigned int>(sampleRate),
                      &bufferFrames, callback, userData, nullptr);
    std::cerr << "Buffer size defined by RtAudio: " << bufferFrames << std::endl;
  } catch (RtAudioError& error) {
    fail(error);
  }
}

void MyAudio::start() {
  try {
    audio->startStream();
    std::cout << "stream latency: " << audio->getStreamLatency() << " frames" << std::endl;
  } catch (RtAudioError& error) {
    fail(error);
  }
}

void MyAudio::stop() {
  if (audio == nullptr) return;
  // Aborting skips the drain that stopStream waits for: on JACK that wait is
  // made on a condition without its mutex held, and can miss its wake-up and
  // hang the window closing. What is dropped is the last buffer of sound.
  if (audio->isStreamRunning()) audio->abortStream();
  if (audio->isStreamOpen()) audio->closeStream();
}
