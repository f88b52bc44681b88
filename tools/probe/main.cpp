// arborvance-probe: tells the start-up script whether the piece will find a
// MIDI source and an audio device, the way the piece itself looks for them.
//   arborvance-probe midi   exit 0 if a MIDI input source other than a
//                           "Midi Through" loopback exists
//   arborvance-probe audio  exit 0 if a duplex stream (2 channels, 44100 Hz,
//                           64-bit float) opens on the default devices
#include <rtaudio/RtAudio.h>
#include <rtmidi/RtMidi.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "midi/my_midi.h"

namespace {

void quiet(RtMidiError::Type, const std::string&, void*) {}

bool midiSourceExists() {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  for (RtMidi::Api api : apis) {
    try {
      RtMidiIn in(api, "ARBORVANCE probe");
      in.setErrorCallback(quiet, nullptr);
      for (unsigned int i = 0; i < in.getPortCount(); ++i)
        if (!isMidiThrough(in.getPortName(i))) return true;
    } catch (const RtMidiError&) {
      // This system is not available here; try the next.
    }
  }
  return false;
}

int silence(void* out, void*, unsigned int frames, double, RtAudioStreamStatus, void*) {
  std::memset(out, 0, frames * 2 * sizeof(double));
  return 0;
}

bool audioDeviceOpens() {
  try {
    RtAudio audio;
    audio.showWarnings(false);
    if (audio.getDeviceCount() == 0) return false;
    RtAudio::StreamParameters out, in;
    out.deviceId = audio.getDefaultOutputDevice();
    out.nChannels = 2;
    in.deviceId = audio.getDefaultInputDevice();
    in.nChannels = 2;
    unsigned int frames = 512;
    audio.openStream(&out, &in, RTAUDIO_FLOAT64, 44100, &frames, silence, nullptr);
    audio.closeStream();
    return true;
  } catch (const RtAudioError&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "midi") == 0) return midiSourceExists() ? 0 : 1;
  if (argc == 2 && std::strcmp(argv[1], "audio") == 0) return audioDeviceOpens() ? 0 : 1;
  std::fprintf(stderr, "usage: arborvance-probe midi|audio\n");
  return 2;
}
