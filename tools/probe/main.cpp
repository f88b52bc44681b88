// arborvance-probe: tells the start-up script whether the piece will find a
// MIDI source and an audio device, the way the piece itself looks for them.
//   arborvance-probe midi [TEXT]  exit 0 if a MIDI input source other than a
//                                 "Midi Through" loopback exists; with TEXT,
//                                 one whose name contains it (any case)
//   arborvance-probe audio        exit 0 if a stream (2 channels, 64-bit
//                                 float, at the piece's rate) opens on the
//                                 default devices, duplex or output alone
#include <rtaudio/RtAudio.h>
#include <rtmidi/RtMidi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "midi/my_midi.h"
#include "midi/source_choice.h"
#include "sound/audio_route.h"
#include "sound/jack_probe.h"
#include "sound/sample_rate.h"
#include "sound/stream_open.h"

namespace {

bool midiSourceExists(const std::string& wanted) {
  MidiSourceLister lister;
  return chooseRealSource(lister.list(), wanted).found();
}

int silence(void* out, void*, unsigned int frames, double, RtAudioStreamStatus, void*) {
  std::memset(out, 0, frames * 2 * sizeof(double));
  return 0;
}

bool audioDeviceOpens() {
  try {
    // The route the piece would take (sound/audio_route.h), never the
    // library's probing of every API, whose Pulse listing can crash.
    const JackGraph graph = probeJack();
    const bool jack = chooseAudioRoute(AudioApi::automatic, graph.answers) == AudioRoute::jack;
    RtAudio audio(jack ? RtAudio::UNIX_JACK : RtAudio::LINUX_ALSA);
    audio.showWarnings(false);
    if (jack ? graph.devices.empty() : audio.getDeviceCount() == 0) return false;
    RtAudio::StreamParameters out, in;
    out.deviceId = jack ? jackOutputDevice(graph) : audio.getDefaultOutputDevice();
    out.nChannels = 2;
    in.deviceId = jack ? jackInputDevice(graph) : audio.getDefaultInputDevice();
    in.nChannels = 2;
    unsigned int frames = 512;
    std::string duplexRefusal;
    // A JACK server plays at its own rate, which the piece then follows.
    const unsigned int rate = jack && graph.rate > 0 ? graph.rate : kSampleRate;
    openDuplexOrOutput(audio, out, in, rate, frames, silence, nullptr, duplexRefusal);
    audio.closeStream();
    return true;
  } catch (const RtAudioError&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "midi") == 0)
    return midiSourceExists(argc == 3 ? argv[2] : "") ? 0 : 1;
  if (argc == 2 && std::strcmp(argv[1], "audio") == 0) return audioDeviceOpens() ? 0 : 1;
  std::fprintf(stderr, "usage: arborvance-probe midi [TEXT] | audio\n");
  return 2;
}
