/*
 * Prints two plain-text lists to the given stream, first the MIDI sources and then the audio
 * devices. The audio part asks RtAudio for its devices and, when that runs on JACK, adds a line
 * read through a short-lived JACK client. An empty list prints "none", and an RtAudioError becomes
 * a line of text, so the status stays 0.
 */
#include "app/device_list.h"

#include <jack/jack.h>
#include <rtaudio/RtAudio.h>

#include <ostream>
#include <string>
#include <vector>

#include "midi/my_midi.h"

namespace {

void printMidiSources(std::ostream& out) {
  out << "MIDI input sources (back end, index, name):\n";
  MidiSourceLister lister;
  std::vector<std::string> unavailable;
  const std::vector<BackEndSources> listing = lister.list(&unavailable);
  bool any = false;
  for (const BackEndSources& b : listing) {
    // The index starts again at 0 for each back end, so it names a source only together with the
    // back end.
    for (std::size_t i = 0; i < b.names.size(); ++i) {
      out << "  " << b.backEnd << ' ' << i << ' ' << b.names[i] << '\n';
      any = true;
    }
  }
  if (!any) out << "  none\n";
  for (const std::string& line : unavailable) out << "  (not available: " << line << ")\n";
}

// A JACK server's own rate and buffer size, which its one device does not
// show: the stream plays at that rate whatever it asks for.
void printJackServer(std::ostream& out) {
  jack_status_t status;
  // JackNoStartServer keeps a mere listing from starting a server; with none to connect to, the
  // client is null and no line is printed.
  jack_client_t* client = jack_client_open("ARBORVANCE list", JackNoStartServer, &status);
  if (client == nullptr) return;
  out << "  (the JACK server runs at " << jack_get_sample_rate(client) << " Hz, "
      << jack_get_buffer_size(client) << " frames a period)\n";
  jack_client_close(client);
}

void printRates(std::ostream& out, const std::vector<unsigned int>& rates) {
  // Rates of 44100 and 48000 print as "44100 48000", an empty list as "-".
  for (std::size_t i = 0; i < rates.size(); ++i) out << (i == 0 ? "" : " ") << rates[i];
  if (rates.empty()) out << '-';
}

void printAudioDevices(std::ostream& out) {
  try {
    RtAudio audio;
    // Keeps RtAudio's own warnings off standard error; errors it throws still reach the catch
    // below.
    audio.showWarnings(false);
    const unsigned int count = audio.getDeviceCount();
    out << "Audio devices (" << RtAudio::getApiDisplayName(audio.getCurrentApi())
        << "; id, name, input and output channels, sample rates):\n";
    for (unsigned int id = 0; id < count; ++id) {
      const RtAudio::DeviceInfo info = audio.getDeviceInfo(id);
      out << "  " << id << ' ' << info.name << "  in " << info.inputChannels << ", out "
          << info.outputChannels << ", rates ";
      printRates(out, info.sampleRates);
      if (info.isDefaultOutput) out << ", default output";
      if (info.isDefaultInput) out << ", default input";
      out << '\n';
    }
    if (count == 0) out << "  none\n";
    if (audio.getCurrentApi() == RtAudio::UNIX_JACK && count > 0) printJackServer(out);
  } catch (const RtAudioError& error) {
    out << "Audio devices:\n  none (" << error.getMessage() << ")\n";
  }
}

}  // namespace

int printDeviceList(std::ostream& out) {
  printMidiSources(out);
  printAudioDevices(out);
  out.flush();
  return 0;
}
