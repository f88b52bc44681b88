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
    RtAudio audio;
    audio.showWarnings(false);
    if (audio.getDeviceCount() == 0) return false;
    RtAudio::StreamParameters out, in;
    out.deviceId = audio.getDefaultOutputDevice();
    out.nChannels = 2;
    in.deviceId = audio.getDefaultInputDevice();
    in.nChannels = 2;
    unsigned int frames = 512;
    std::string duplexRefusal;
    openDuplexOrOutput(audio, out, in, kSampleRate, frames, silence, nullptr, duplexRefusal);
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
