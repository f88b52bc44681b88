#include "midi/file_player.h"

#include <stk/MidiFileIn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

#include "midi/file_check.h"

namespace {

constexpr double kDefaultMicrosPerQuarter = 500000.0;  // 120 beats a minute until a tempo is set
// A looped file whose messages all fall at one moment would otherwise be
// replayed without pause, as fast as the thread can go.
constexpr double kShortestPass = 0.5;

struct TimedMessage {
  std::uint64_t tick;
  std::vector<unsigned char> bytes;
};

struct TempoChange {
  std::uint64_t tick;
  double microsPerQuarter;
};

// Far beyond any song (the longest are a few hundred kilobytes): a bigger
// file is not read into memory to be checked.
constexpr std::uintmax_t kLargestFile = 64u << 20;

// The file whole, for the checks before the library reads it. A file that
// cannot be opened leaves `bytes` empty: that is the library's to report.
// What is not a regular file (a FIFO would block the reading, a device
// never end) or is far too large is refused here.
bool readForChecks(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return true;
  if (!S_ISREG(info.st_mode)) {
    error = "it is not a regular file";
    return false;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > kLargestFile) {
    error = "it is " + std::to_string(info.st_size) + " bytes, far more than a MIDI file holds";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

struct Header {
  unsigned tracks = 0;
  unsigned division = 0;  // the raw 16 bits
};

// MidiFileIn takes a header with no track for a good one and then crashes
// on it, and a division of 0 makes every tick last forever: both are
// refused here. Anything else is the library's to judge.
bool checkHeader(const std::vector<unsigned char>& b, Header& header, std::string& error) {
  if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd") return true;
  header.tracks = (b[10] << 8) | b[11];
  header.division = (b[12] << 8) | b[13];
  if (header.tracks == 0) {
    error = "the file has no track";
    return false;
  }
  if (header.division == 0 || ((header.division & 0x8000) && (header.division & 0xFF) == 0)) {
    error = "the file's time division is 0";
    return false;
  }
  return true;
}

// Seconds of one tick for a division in frames of SMPTE time code, where
// tempo changes have no say.
double timeCodeTickSeconds(unsigned division) {
  const int frames = -static_cast<int>(static_cast<signed char>(division >> 8));
  const double perSecond = frames == 29 ? 29.97 : frames;
  return 1.0 / (perSecond * (division & 0xFF));
}

void readTrack(stk::MidiFileIn& file, unsigned track, std::vector<TimedMessage>& messages,
               std::vector<TempoChange>& tempos, std::uint64_t& end) {
  std::vector<unsigned char> event;
  std::uint64_t tick = 0;
  for (;;) {
    const unsigned long delta = file.getNextEvent(&event, track);
    if (event.empty()) break;
    tick += delta;
    end = std::max(end, tick);
    const unsigned char status = event[0];
    // Meta events come as FF, type, length, data; a tempo's data is its
    // last three bytes (the check let through no other length).
    if (status == 0xFF) {
      if (event.size() >= 6 && event[1] == 0x51) {
        const std::size_t n = event.size();
        const double micros = (event[n - 3] << 16) | (event[n - 2] << 8) | event[n - 1];
        tempos.push_back({tick, micros});
      }
      continue;
    }
    if (status >= 0x80 && status < 0xF0) messages.push_back({tick, event});
  }
}

}  // namespace

bool readMidiSchedule(const std::string& path, MidiSchedule& schedule, std::string& error) {
  schedule = MidiSchedule{};
  Header header;
  std::vector<unsigned char> bytes;
  if (!readForChecks(path, bytes, error)) return false;
  if (!checkHeader(bytes, header, error)) return false;
  error = checkMidiTracks(bytes.data(), bytes.size());
  if (!error.empty()) return false;

  std::vector<TimedMessage> messages;
  std::vector<TempoChange> tempos;
  std::uint64_t end = 0;
  double timeCodeSeconds = 0.0;
  // The library prints each error before throwing it; the piece says it in
  // one line of its own instead.
  stk::Stk::printErrors(false);
  try {
    stk::MidiFileIn file(path);
    if (file.getFileFormat() == 2) {
      error = "the file is of type 2 (independent songs); types 0 and 1 are played";
    } else {
      if (header.division & 0x8000) timeCodeSeconds = timeCodeTickSeconds(header.division);
      for (unsigned t = 0; t < file.getNumberOfTracks(); ++t) readTrack(file, t, messages, tempos, end);
    }
  } catch (stk::StkError& e) {
    error = e.getMessage();
  } catch (const std::exception& e) {
    // What the checks above did not foresee is still the file's fault.
    error = std::string("the file is malformed (") + e.what() + ")";
  }
  stk::Stk::printErrors(true);
  if (!error.empty()) return false;

  // Tracks are merged by time; at one tick, the earlier track's and then
  // the earlier message's turn come first.
  std::stable_sort(messages.begin(), messages.end(),
                   [](const TimedMessage& a, const TimedMessage& b) { return a.tick < b.tick; });
  // A tempo change in any track sets the time of every track after it.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  const double quarter = header.division & 0x7FFF;
  std::size_t next = 0;
  std::uint64_t lastTick = 0;
  double lastSeconds = 0.0;
  double tickSeconds = kDefaultMicrosPerQuarter / 1e6 / quarter;
  auto secondsAt = [&](std::uint64_t tick) {
    if (timeCodeSeconds > 0.0) return tick * timeCodeSeconds;
    for (; next < tempos.size() && tempos[next].tick <= tick; ++next) {
      lastSeconds += (tempos[next].tick - lastTick) * tickSeconds;
      lastTick = tempos[next].tick;
      tickSeconds = tempos[next].microsPerQuarter / 1e6 / quarter;
    }
    return lastSeconds + (tick - lastTick) * tickSeconds;
  };
  schedule.messages.reserve(messages.size());
  for (TimedMessage& m : messages) schedule.messages.push_back({secondsAt(m.tick), std::move(m.bytes)});
  schedule.length = secondsAt(end);
  return true;
}

unsigned noteChannels(const MidiSchedule& schedule) {
  unsigned channels = 0;
  for (const ScheduledMessage& m : schedule.messages)
    if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0) channels |= 1u << (m.bytes[0] & 0x0F);
  return channels;
}

SchedulePlayback::SchedulePlayback(const MidiSchedule& played, bool looped, double start)
    : schedule(played),
      loop(looped),
      pass(std::max(played.length, kShortestPass)),
      origin(start),
      previous(start),
      done(played.messages.empty()) {
  for (const ScheduledMessage& m : played.messages) {
    const unsigned char status = m.bytes.empty() ? 0 : m.bytes[0];
    if (status >= 0x80 && status < 0xF0) channels |= 1u << (status & 0x0F);
  }
}

double SchedulePlayback::nextDue() const {
  if (done) return std::numeric_limits<double>::infinity();
  if (next < schedule.messages.size()) return origin + schedule.messages[next].seconds;
  return origin + pass;
}

void SchedulePlayback::deliverNext(double now, MidiDeliver deliver, void* userData) {
  if (done) return;
  if (next < schedule.messages.size()) {
    message = schedule.messages[next].bytes;
    deliver(now - previous, &message, userData);
    previous = now;
    ++next;
    delivered = true;
    return;
  }
  releaseLooseEnds(now, deliver, userData);
  if (loop) {
    next = 0;
    origin += pass;
  } else {
    done = true;
  }
}

void SchedulePlayback::releaseLooseEnds(double now, MidiDeliver deliver, void* userData) {
  if (!delivered) return;
  delivered = false;
  constexpr unsigned char kAllNotesOff = 123;
  constexpr unsigned char kSustain = 64;
  for (unsigned char channel = 0; channel < 16; ++channel) {
    if ((channels & (1u << channel)) == 0) continue;
    // All Notes Off leaves what the pedal holds to the pedal.
    for (unsigned char controller : {kAllNotesOff, kSustain}) {
      message.assign({static_cast<unsigned char>(0xB0 | channel), controller, 0});
      deliver(now - previous, &message, userData);
      previous = now;
    }
  }
}

void playSchedule(const MidiSchedule& schedule, bool loop, double delay, Clock& clock,
                  const std::atomic<bool>& stop, MidiDeliver deliver, void* userData) {
  SchedulePlayback playback(schedule, loop, clock.now() + delay);
  for (;;) {
    const double due = playback.nextDue();
    if (due == std::numeric_limits<double>::infinity()) return;
    for (;;) {
      if (stop.load(std::memory_order_acquire)) {
        playback.releaseLooseEnds(clock.now(), deliver, userData);
        return;
      }
      const double now = clock.now();
      if (now >= due) break;
      // Short sleeps, so a stop request is seen soon wherever it falls.
      clock.sleepUntil(std::min(due, now + MidiFilePlayer::kStopPoll));
    }
    playback.deliverNext(clock.now(), deliver, userData);
  }
}

MidiFilePlayer::MidiFilePlayer(MidiSchedule schedule, bool loop, double delay, Clock& clock)
    : schedule_(std::move(schedule)), loop_(loop), delay_(delay), clock_(clock) {}

MidiFilePlayer::~MidiFilePlayer() { stop(); }

void MidiFilePlayer::start(MidiDeliver deliver, void* userData) {
  if (thread_.joinable()) return;
  stopping_.store(false, std::memory_order_release);
  thread_ = std::thread([this, deliver, userData] {
    playSchedule(schedule_, loop_, delay_, clock_, stopping_, deliver, userData);
  });
}

void MidiFilePlayer::stop() {
  stopping_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
}
