#include "sound/my_audio.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/failure.h"
#include "sound/device_choice.h"
#include "sound/stream_open.h"

#include "sound/audio_callback.h"

static_assert(kOutputUnderflow == RTAUDIO_OUTPUT_UNDERFLOW, "the callback counts the library's underrun flag");

namespace {

// The tries after a refused first open of the stream on JACK.
constexpr int kJackOpenRetries = 3;

// The library's error, in the words and the layout its printMessage gives it.
[[noreturn]] void fail(const RtAudioError& error) {
  throw StartupError("\n" + error.getMessage() + "\n\n");
}

// The library's messages may end in blank lines; one line is wanted here.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

// Raised by the library's notices, lowered by a reopen.
std::atomic<bool> streamStale{false};
// Whether the library's warnings are printed: on for the stream start-up
// opens, off for the watcher's reopening, as the library's own switch was.
std::atomic<bool> warningsShown{true};

// The library's notices for an open stream, on its own threads. What would
// have been printed is printed alike; nothing else is done there.
void libraryNotice(RtAudioError::Type type, const std::string& text) {
  const bool bufferSizeChanged = text.find("buffer size has changed") != std::string::npos;
  if (bufferSizeChanged || type != RtAudioError::WARNING) streamStale.store(true);
  // The watcher says what is done about a changed buffer size.
  if (bufferSizeChanged) return;
  if (type != RtAudioError::WARNING || warningsShown.load()) std::cerr << '\n' << text << "\n\n";
}

std::vector<std::string> listedNames(RtAudio& library) {
  std::vector<std::string> names;
  const unsigned int count = library.getDeviceCount();
  for (unsigned int i = 0; i < count; ++i) names.push_back(library.getDeviceInfo(i).name);
  return names;
}

RtAudio::Api libraryApi(AudioRoute route) {
  return route == AudioRoute::jack ? RtAudio::UNIX_JACK : RtAudio::LINUX_ALSA;
}

}  // namespace

std::vector<std::string> MyAudio::deviceNames(RtAudio& library) const {
  if (route != AudioRoute::jack) return listedNames(library);
  std::vector<std::string> names;
  for (const JackDevice& d : graph.devices) names.push_back(d.name);
  return names;
}

bool MyAudio::lookAtJack() {
  graph = probeJack();
  if (!graph.answers || graph.devices.empty()) return false;
  // PipeWire's JACK tells a new client, until it is activated, the cycle
  // it asked for rather than the graph's, and the library refuses every
  // cycle of another size: asking for the graph's own makes both agree.
  // Set here, on the one thread that opens the library's client.
  const std::string latency = pipewireLatency(graph.quantum, graph.rate);
  if (graph.pipewire && !latency.empty()) setenv("PIPEWIRE_LATENCY", latency.c_str(), 1);
  return true;
}

bool MyAudio::needsReopen() { return streamStale.load(); }

MyAudio::MyAudio(unsigned int channels, unsigned int sampleRate, unsigned int bufferFrames, AudioApi api)
    : audio(nullptr),
      asked(api),
      route(AudioRoute::alsa),
      channels(channels),
      askedRate(sampleRate),
      rate(sampleRate),
      askedFrames(bufferFrames),
      bufferFrames(bufferFrames),
      callback(nullptr),
      userData(nullptr) {}

MyAudio::~MyAudio() {
  if (audio != nullptr) {
    stop();
    delete audio;
  }
}

void MyAudio::setup(RtAudioCallback streamCallback, void* streamUserData, const std::string& outputDevice) {
  if (streamCallback == nullptr) throw StartupError("No callback provided!\n");
  callback = streamCallback;
  userData = streamUserData;
  device = outputDevice;
  const bool jackReady = asked != AudioApi::alsa && lookAtJack();
  route = chooseAudioRoute(asked, graph.answers);
  if (route == AudioRoute::jack && !graph.answers)
    throw StartupError("arborvance: no JACK server answers (server \"" + graph.server +
                       "\"): the sound cannot go through JACK\n");
  std::cerr << audioRouteLine(route, graph.server) << std::endl;
  try {
    audio = new RtAudio(libraryApi(route));
  } catch (RtAudioError& error) {
    fail(error);
  }
  if (route == AudioRoute::jack ? !jackReady : audio->getDeviceCount() == 0)
    throw StartupError("no audio devices found!\n", 1, StartupError::Stream::standardOutput);
  audio->showWarnings(true);
  warningsShown.store(true);
  if (!device.empty()) {
    std::vector<std::string> names;
    try {
      names = deviceNames(*audio);
    } catch (RtAudioError& error) {
      fail(error);
    }
    if (chooseDevice(names, device) < 0)
      throw StartupError("arborvance: no audio device matches \"" + device +
                         "\"; the devices are: " + joinDeviceNames(names) + "\n");
  }
  RtAudioError error("", RtAudioError::UNSPECIFIED);
  bool opened = openStream(*audio, true, &error);
  // A JACK server can refuse a new client for a moment (its notification
  // of the client failing): as when another program opens a client of the
  // library's fixed names on another server at the same instant, JACK
  // naming a client's notification socket after the client alone. A few
  // more tries on a server looked at again, each after a wait drawn apart
  // for this process, so that two pieces started together and refused
  // together do not meet again.
  std::minstd_rand waits(static_cast<std::minstd_rand::result_type>(getpid()) ^
                         static_cast<std::minstd_rand::result_type>(
                             std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int retry = 0; !opened && route == AudioRoute::jack && retry < kJackOpenRetries; ++retry) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + waits() % 300));
    if (!lookAtJack()) break;
    error = RtAudioError("", RtAudioError::UNSPECIFIED);
    delete audio;
    audio = nullptr;
    try {
      audio = new RtAudio(libraryApi(route));
    } catch (RtAudioError& libraryError) {
      fail(libraryError);
    }
    audio->showWarnings(true);
    opened = openStream(*audio, true, &error);
  }
  if (!opened) fail(error);
  std::cerr << "Buffer size defined by RtAudio: " << bufferFrames << std::endl;
}

bool MyAudio::openStream(RtAudio& library, bool announce, RtAudioError* error) {
  const bool jack = route == AudioRoute::jack;
  RtAudio::StreamParameters input;
  input.deviceId = jack ? jackInputDevice(graph) : library.getDefaultInputDevice();
  input.nChannels = channels;
  input.firstChannel = 0;
  RtAudio::StreamParameters output;
  output.deviceId = jack ? jackOutputDevice(graph) : library.getDefaultOutputDevice();
  output.nChannels = channels;
  output.firstChannel = 0;
  if (!device.empty()) {
    int id = -1;
    try {
      id = chooseDevice(deviceNames(library), device);
      // An interface with inputs of its own serves both sides, as one
      // device on one clock.
      const unsigned int inputs = !jack || id < 0 ? 0 : graph.devices[static_cast<std::size_t>(id)].inputs;
      if (id >= 0 && (jack ? inputs : library.getDeviceInfo(static_cast<unsigned int>(id)).inputChannels) >= channels)
        input.deviceId = static_cast<unsigned int>(id);
    } catch (RtAudioError& listingError) {
      *error = listingError;
      return false;
    }
    if (id < 0) {
      *error = RtAudioError("MyAudio: no audio device matches " + device, RtAudioError::INVALID_DEVICE);
      return false;
    }
    output.deviceId = static_cast<unsigned int>(id);
  }

  std::string duplexRefusal;
  bool duplex = false;
  unsigned int opened = askedRate;
  bufferFrames = askedFrames;
  try {
    duplex = openDuplexOrOutput(library, output, input, askedRate, bufferFrames, callback, userData,
                                duplexRefusal, libraryNotice);
  } catch (RtAudioError& refusal) {
    // A device or a sound server that runs at a rate of its own (a JACK
    // server always does): the stream is asked for at that one instead.
    try {
      opened = jack ? graph.rate : ownRate(library.getDeviceInfo(output.deviceId), askedRate);
    } catch (RtAudioError&) {
      opened = 0;
    }
    if (opened == 0 || opened == askedRate) {
      *error = refusal;
      return false;
    }
    bufferFrames = askedFrames;
    try {
      duplex = openDuplexOrOutput(library, output, input, opened, bufferFrames, callback, userData,
                                  duplexRefusal, libraryNotice);
    } catch (RtAudioError&) {
      *error = refusal;
      return false;
    }
  }
  // The rate the stream really runs at: a device may take another than the
  // one asked for without refusing, and the voices must be tuned to it.
  rate = library.getStreamSampleRate();
  if (rate == 0) rate = opened;
  if (announce && !duplex && !duplexRefusal.empty())
    std::cerr << "arborvance: no duplex stream (" << oneLine(duplexRefusal)
              << "): playing through the output alone" << std::endl;
  if (announce && rate != askedRate)
    std::cerr << "arborvance: the "
              << (library.getCurrentApi() == RtAudio::UNIX_JACK ? "sound server" : "audio device") << " runs at "
              << rate << " Hz: playing at " << rate << " Hz" << std::endl;
  return true;
}

void MyAudio::start() {
  try {
    audio->startStream();
    std::cout << "stream latency: " << audio->getStreamLatency() << " frames" << std::endl;
  } catch (RtAudioError& error) {
    fail(error);
  }
}

bool MyAudio::reopen(bool andStart) {
  if (callback == nullptr) return false;
  stop();
  RtAudio* fresh = nullptr;
  try {
    if (route == AudioRoute::jack && !lookAtJack()) return false;
    fresh = new RtAudio(libraryApi(route));
    fresh->showWarnings(false);
    warningsShown.store(false);
    RtAudioError error("", RtAudioError::UNSPECIFIED);
    if ((route != AudioRoute::jack && fresh->getDeviceCount() == 0) || !openStream(*fresh, false, &error)) {
      delete fresh;
      return false;
    }
    streamStale.store(false);
    if (andStart) fresh->startStream();
  } catch (RtAudioError&) {
    delete fresh;
    return false;
  }
  delete audio;
  audio = fresh;
  return true;
}

bool MyAudio::startQuietly() {
  if (audio == nullptr || !audio->isStreamOpen()) return false;
  try {
    if (!audio->isStreamRunning()) audio->startStream();
  } catch (RtAudioError&) {
    return false;
  }
  return true;
}

void MyAudio::stop() {
  if (audio == nullptr) return;
  // Aborting skips the drain that stopStream waits for: on JACK that wait is
  // made on a condition without its mutex held, and can miss its wake-up and
  // hang the window closing. What is dropped is the last buffer of sound.
  if (audio->isStreamRunning()) audio->abortStream();
  if (audio->isStreamOpen()) audio->closeStream();
}
