// Note-to-sound latency of the piece, in frames, sample-aligned: a JACK
// client with one MIDI output (which the piece opens as its first MIDI
// source) and two audio inputs (connected here to the piece's outputs).
//
// Its process callback writes each note-on at a chosen frame of a period and
// records the piece's left output with the absolute frame of every sample.
// Afterwards, for every note, the onset is the first sample at or after the
// note-on frame whose magnitude exceeds a threshold above the tail that
// still rings from the earlier notes: the threshold is kTailFactor times the
// loudest sample of the kTailWindow frames before the note-on (which the
// note cannot have reached yet), and at least kFloorThreshold. Notes are
// short (two periods) and two seconds apart so the tails stay low against the attack.
//
// The threshold finds the linear attack (0.09 s to full level) some frames
// after it starts, and later the louder the tail. The piece renders a whole
// period per audio callback, so a note starts sounding at the first frame of
// a period: the second figure takes each onset back to the start of the
// period that holds it. Before the first note the output is exactly zero,
// and there the first non-zero sample is taken as it is, to show both.
//
// The note-on frames fall at pseudo-random offsets within the period, as a
// player's notes do. Prints every latency with --verbose, then the median,
// the 95th percentile and the extremes.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int kTailWindow = 2048;
constexpr double kTailFactor = 2.0;
constexpr double kFloorThreshold = 1e-4;
constexpr int kLead = 44100;        // frames before the first note
constexpr int kSpacing = 2 * 44100; // frames from one note-on to the next
// Two periods held: a note-off in the note-on's own period would release
// the voice before it sounds; a short note leaves a quiet reverb tail.
constexpr int kNoteLength = 1024;
constexpr int kAfter = 2 * 44100;   // recorded after the last note

const char* const kPieceLeft = "RtApiJack:outport 0";
const char* const kPieceRight = "RtApiJack:outport 1";

struct Note {
  long on;   // frames from the start of the recording
  long off;
  unsigned char pitch;
};

jack_client_t* client = nullptr;
jack_port_t* midiOut = nullptr;
jack_port_t* inLeft = nullptr;
jack_port_t* inRight = nullptr;

std::vector<Note> notes;
std::vector<float> recording;
std::atomic<bool> armed{false};     // set by the main thread once all is connected
std::atomic<bool> finished{false};  // set by the process callback
long origin = -1;                   // absolute frame of recording[0]; process thread
long recorded = 0;
size_t nextOn = 0;
size_t nextOff = 0;

// Writes the events of [start, start + n) of the recording's time line.
void writeMidi(void* buffer, long start, jack_nframes_t n) {
  const long end = start + static_cast<long>(n);
  // Note-offs and note-ons in frame order; an off never shares a frame with an on.
  for (;;) {
    const bool offDue = nextOff < notes.size() && notes[nextOff].off < end;
    const bool onDue = nextOn < notes.size() && notes[nextOn].on < end;
    if (!offDue && !onDue) break;
    const bool takeOff = offDue && (!onDue || notes[nextOff].off < notes[nextOn].on);
    const Note& note = takeOff ? notes[nextOff] : notes[nextOn];
    const long at = takeOff ? note.off : note.on;
    unsigned char msg[3] = {static_cast<unsigned char>(takeOff ? 0x80 : 0x90), note.pitch,
                            static_cast<unsigned char>(takeOff ? 0 : 127)};
    jack_midi_event_write(buffer, static_cast<jack_nframes_t>(std::max(0L, at - start)), msg, 3);
    if (takeOff) ++nextOff; else ++nextOn;
  }
}

int process(jack_nframes_t n, void*) {
  void* midi = jack_port_get_buffer(midiOut, n);
  jack_midi_clear_buffer(midi);
  const float* left = static_cast<const float*>(jack_port_get_buffer(inLeft, n));
  if (!armed.load() || finished.load()) return 0;
  if (origin < 0) origin = static_cast<long>(jack_last_frame_time(client));
  writeMidi(midi, recorded, n);
  const long room = static_cast<long>(recording.size()) - recorded;
  const long take = std::min<long>(room, n);
  std::memcpy(&recording[recorded], left, sizeof(float) * take);
  recorded += take;
  if (recorded == static_cast<long>(recording.size())) finished.store(true);
  return 0;
}

bool connected(jack_port_t* port) { return jack_port_connected(port) > 0; }

long percentile(std::vector<long> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(std::ceil(p * v.size())) - 1;
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  int count = 50;
  bool verbose = false;
  double waitSeconds = 60.0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--notes" && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (a == "--wait" && i + 1 < argc) {
      waitSeconds = std::atof(argv[++i]);
    } else if (a == "--verbose") {
      verbose = true;
    } else {
      std::fprintf(stderr, "usage: %s [--notes N] [--wait SECONDS] [--verbose]\n", argv[0]);
      return 2;
    }
  }
  if (count < 1) count = 1;

  jack_status_t status;
  client = jack_client_open("arbor_latency", JackNoStartServer, &status);
  if (client == nullptr) {
    std::fprintf(stderr, "latency: no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
    return 1;
  }
  if (jack_get_sample_rate(client) != static_cast<jack_nframes_t>(kRate)) {
    std::fprintf(stderr, "latency: the JACK server must run at 44100 Hz\n");
    return 1;
  }
  const jack_nframes_t period = jack_get_buffer_size(client);

  // Pseudo-random offsets within the period, the same in every run.
  unsigned int seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    const long offset = static_cast<long>((seed >> 8) % period);
    const long on = kLead + static_cast<long>(i) * kSpacing + offset;
    notes.push_back(Note{on, on + kNoteLength, static_cast<unsigned char>(60 + (i * 5) % 24)});
  }
  recording.assign(static_cast<size_t>(notes.back().on + kAfter), 0.0f);

  midiOut = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  inLeft = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  inRight = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  if (midiOut == nullptr || inLeft == nullptr || inRight == nullptr) {
    std::fprintf(stderr, "latency: could not register the ports\n");
    return 1;
  }
  jack_set_process_callback(client, process, nullptr);
  if (jack_activate(client) != 0) {
    std::fprintf(stderr, "latency: could not activate the client\n");
    return 1;
  }
  std::fprintf(stderr, "latency: ready, period %u frames\n", period);

  // The piece connects its MIDI input to this source at start-up; its audio
  // outputs are connected here once they appear.
  const std::string leftIn = std::string(jack_get_client_name(client)) + ":in_1";
  const std::string rightIn = std::string(jack_get_client_name(client)) + ":in_2";
  for (int tries = static_cast<int>(waitSeconds * 10); tries > 0; --tries) {
    if (!connected(inLeft)) jack_connect(client, kPieceLeft, leftIn.c_str());
    if (!connected(inRight)) jack_connect(client, kPieceRight, rightIn.c_str());
    if (connected(midiOut) && connected(inLeft) && connected(inRight)) break;
    usleep(100000);
  }
  if (!(connected(midiOut) && connected(inLeft) && connected(inRight))) {
    std::fprintf(stderr, "latency: the piece did not connect within %.0f s\n", waitSeconds);
    jack_client_close(client);
    return 1;
  }
  usleep(500000);  // the piece's stream is running once its ports are
  armed.store(true);
  const double seconds = static_cast<double>(recording.size()) / kRate;
  std::fprintf(stderr, "latency: %d notes, %.0f s\n", count, seconds);
  for (int tries = static_cast<int>((seconds + 30) * 10); tries > 0 && !finished.load(); --tries)
    usleep(100000);
  jack_deactivate(client);
  jack_client_close(client);
  if (!finished.load()) {
    std::fprintf(stderr, "latency: the recording did not finish\n");
    return 1;
  }

  // Before the first note the output is exactly zero, so there the first
  // non-zero sample can be taken as it is: the difference to the threshold
  // onset shows how late the threshold finds the rising attack.
  long firstNonZero = -1;
  for (long f = notes[0].on; f < notes[0].on + kSpacing; ++f) {
    if (recording[f] != 0.0f) {
      firstNonZero = f - notes[0].on;
      break;
    }
  }
  bool silentBefore = true;
  for (long f = 0; f < notes[0].on; ++f) silentBefore = silentBefore && recording[f] == 0.0f;

  std::vector<long> latencies, aligned;
  int missed = 0;
  for (const Note& note : notes) {
    float tail = 0.0f;
    for (long f = std::max(0L, note.on - kTailWindow); f < note.on; ++f)
      tail = std::max(tail, std::fabs(recording[f]));
    const double threshold = std::max(kFloorThreshold, kTailFactor * tail);
    long onset = -1;
    for (long f = note.on; f < note.on + kSpacing && f < static_cast<long>(recording.size()); ++f) {
      if (std::fabs(recording[f]) > threshold) {
        onset = f;
        break;
      }
    }
    if (onset < 0) {
      ++missed;
      continue;
    }
    // origin is the first frame of a period.
    const long periodStart = onset - onset % static_cast<long>(period);
    latencies.push_back(onset - note.on);
    aligned.push_back(std::max(0L, periodStart - note.on));
    if (verbose)
      std::printf("note at offset %4ld of its period: onset after %5ld frames, its period "
                  "starts after %5ld (tail %.2e)\n",
                  note.on % static_cast<long>(period), onset - note.on, aligned.back(),
                  static_cast<double>(tail));
  }
  if (latencies.empty()) {
    std::fprintf(stderr, "latency: no onset found in %d notes\n", count);
    return 1;
  }
  std::printf("notes %zu (no onset found: %d), period %u frames\n", latencies.size(), missed,
              period);
  if (silentBefore && firstNonZero >= 0)
    std::printf("first note: first non-zero sample after %ld frames, threshold onset after %ld\n",
                firstNonZero, latencies.front());
  auto summary = [](const char* what, const std::vector<long>& v) {
    std::printf("%s: median %ld frames, 95th percentile %ld, min %ld, max %ld\n", what,
                percentile(v, 0.5), percentile(v, 0.95), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
  };
  summary("note to sound, threshold onset", latencies);
  summary("note to sound, start of the onset's period", aligned);
  return missed == 0 ? 0 : 1;
}
