/*
 * Writes a plain-text listing to the given stream, MIDI sources first and then the audio devices
 * of a single route. One JACK probe serves twice: whether it answered feeds chooseAudioRoute, and
 * its graph then supplies the JACK rows. The ALSA route asks RtAudio instead, and ends with a note
 * when environment and socket checks point to a sound server. Empty lists and RtAudio errors are
 * printed as text, so they leave the returned status at 0.
 */
#include "app/device_list.h"

#include <rtaudio/RtAudio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "midi/my_midi.h"
#include "sound/jack_probe.h"

namespace {

void printMidiSources(std::ostream& out) {
  out << "MIDI input sources (back end, index, name):\n";
  MidiSourceLister lister;
  std::vector<std::string> unavailable;
  const std::vector<BackEndSources> listing = lister.list(&unavailable);
  // Set per name, not per back end: back ends that list no names still lead to "none". The index
  // restarts at 0 for each back end, so it identifies a source only together with the back end's
  // name.
  bool any = false;
  for (const BackEndSources& b : listing) {
    for (std::size_t i = 0; i < b.names.size(); ++i) {
      out << "  " << b.backEnd << ' ' << i << ' ' << b.names[i] << '\n';
      any = true;
    }
  }
  if (!any) out << "  none\n";
  for (const std::string& line : unavailable) out << "  (not available: " << line << ")\n";
}

void printRates(std::ostream& out, const std::vector<unsigned int>& rates) {
  for (std::size_t i = 0; i < rates.size(); ++i) out << (i == 0 ? "" : " ") << rates[i];
  // The dash keeps the rates column filled when a device reports none.
  if (rates.empty()) out << '-';
}

// The server's devices as the stream would number them, with the rate and
// the cycle the graph runs at, which the devices do not show: the stream
// plays at that rate whatever it asks for.
void printJackDevices(std::ostream& out, const JackGraph& graph) {
  out << "Audio devices (" << RtAudio::getApiDisplayName(RtAudio::UNIX_JACK)
      << "; id, name, input and output channels, sample rates):\n";
  for (std::size_t id = 0; id < graph.devices.size(); ++id) {
    const JackDevice& d = graph.devices[id];
    out << "  " << id << ' ' << d.name << "  in " << d.inputs << ", out " << d.outputs << ", rates "
        << graph.rate;
    // Compared as signed numbers, so a negative index in the graph marks no row.
    if (static_cast<int>(id) == graph.playbackDevice) out << ", default output";
    if (static_cast<int>(id) == graph.captureDevice) out << ", default input";
    out << '\n';
  }
  if (graph.devices.empty()) out << "  none\n";
  out << "  (the JACK server \"" << graph.server << "\" runs at " << graph.rate << " Hz, " << graph.quantum
      << " frames a period)\n";
}

bool isSocket(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a socket counts. Nothing connects: this shows that
  // the socket exists, not that a server answers on it.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one look the same to the callers, which test only for empty.
  return value == nullptr ? std::string() : std::string(value);
}

// Where PipeWire's and a Pulse server's clients connect, as their client
// libraries find them.
bool pipewireListens() {
  std::string remote = environment("PIPEWIRE_REMOTE");
  if (remote.empty()) remote = "pipewire-0";
  // The default above guarantees a first character to read. An absolute path is used as it is;
  // otherwise, with only XDG_RUNTIME_DIR=/run/user/1000 set, the path tested is
  // /run/user/1000/pipewire-0.
  if (remote[0] == '/') return isSocket(remote);
  std::string dir = environment("PIPEWIRE_RUNTIME_DIR");
  if (dir.empty()) dir = environment("XDG_RUNTIME_DIR");
  return !dir.empty() && isSocket(dir + "/" + remote);
}

bool pulseListens() {
  // Any value counts without a socket test, since it may name a server on another machine.
  if (!environment("PULSE_SERVER").empty()) return true;
  const std::string dir = environment("XDG_RUNTIME_DIR");
  return !dir.empty() && isSocket(dir + "/pulse/native");
}

void printAlsaDevices(std::ostream& out) {
  try {
    RtAudio audio(RtAudio::LINUX_ALSA);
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
    const std::string note = alsaServerNote(pipewireListens(), pulseListens());
    if (!note.empty()) out << note << '\n';
  } catch (const RtAudioError& error) {
    out << "Audio devices:\n  none (" << error.getMessage() << ")\n";
  }
}

void printAudioDevices(std::ostream& out, AudioApi api) {
  // An explicit ALSA request skips the probe, so listing ALSA devices never waits on a JACK
  // server.
  const JackGraph graph = api == AudioApi::alsa ? JackGraph{} : probeJack();
  if (chooseAudioRoute(api, graph.answers) == AudioRoute::alsa) {
    printAlsaDevices(out);
    return;
  }
  if (graph.answers) {
    printJackDevices(out, graph);
    return;
  }
  out << "Audio devices (" << RtAudio::getApiDisplayName(RtAudio::UNIX_JACK) << "):\n  none (no JACK server answers)\n";
}

}  // namespace

std::string alsaServerNote(bool pipewire, bool pulse) {
  if (!pipewire && !pulse) return "";
  const std::string server = pipewire ? "PipeWire" : "a PulseAudio server";
  const std::string tool = pipewire ? "pw-top shows those" : "pactl info shows its rate";
  // Indented like the device rows and without a newline, which printAlsaDevices adds.
  return "  (" + server + " runs here: ALSA's default device is most likely its ALSA plugin, whose " +
         "channels and rates are listed above, not the rate and period the server runs at; " + tool + ")";
}

int printDeviceList(std::ostream& out, AudioApi api) {
  printMidiSources(out);
  printAudioDevices(out, api);
  out.flush();
  return 0;
}
