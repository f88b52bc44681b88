// wav_probe: measures a recording for the end-to-end tests.
//
//   wav_probe FILE info                 rate, channels, frames, seconds
//   wav_probe FILE onset                first frame with a sample not 0
//   wav_probe FILE rms FROM TO          RMS of each channel
//   wav_probe FILE tones FROM TO F...   amplitude of each frequency, left channel
//   wav_probe FILE peaks FROM TO W F... the largest amplitude of each frequency
//                                       over windows of W seconds, left channel
//   wav_probe FILE maxdiff              largest |left - right|, and the share
//                                       of frames where the two differ
//   wav_probe FILE rise FROM TO W F P   the first time a window of W seconds
//                                       holds frequency F at P (0 to 1) of its
//                                       largest amplitude in FROM..TO
//   wav_probe FILE match OTHER          OTHER against FILE from FILE's onset,
//                                       aligned on the first loud sample: the
//                                       share of frames alike within 16-bit
//                                       rounding, and how much of FILE it covers;
//                                       realigned by whole periods after an xrun
//   wav_probe FILE complete             whether the header's sizes are those of
//                                       the file (a recording finished in time)
//   wav_probe FILE loudest W            the RMS of the loudest window of W
//                                       seconds, left channel, and its start
//   wav_probe FILE partial FROM TO F    the frequency of the strongest component
//                                       within 3 % of F, to a hundredth of a
//                                       cent or so, left channel
//   wav_probe FILE bands FROM TO        the level of each third-octave band from
//                                       63 Hz to 8 kHz, in dB, left channel
//   wav_probe FILE fall FROM W DB       seconds from FROM until the RMS of a
//                                       window of W seconds is DB below the
//                                       window's at FROM, left channel
//   wav_probe FILE levels OTHER         the level of each whole second from the
//                                       onset, left channel, in dB of full
//                                       scale, against OTHER's from its own
//                                       onset: the seconds both hold above
//                                       -40 dBFS, the largest difference
//                                       there, the median difference, the
//                                       share within 1 dB, and the loudest
//                                       second's level
//   wav_probe FILE range                the largest |sample|; the frames with a
//                                       sample that is not finite, or beyond
//                                       full scale (±1.0); the seconds that
//                                       hold any such frame, and the most such
//                                       frames in one second
//
// FROM and TO are seconds from the start, or "onset+S" / "end-S". Reads
// 16-bit PCM and 32-bit float WAV files. Prints "name value" lines.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Wav {
  unsigned rate = 0;
  unsigned channels = 0;
  std::vector<std::vector<double>> samples;  // per channel
  std::size_t frames() const { return samples.empty() ? 0 : samples[0].size(); }
};

[[noreturn]] void die(const std::string& why) {
  std::cerr << "wav_probe: " << why << std::endl;
  std::exit(2);
}

std::uint32_t le(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

Wav readWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    die("not a WAV file: " + path);
  Wav wav;
  unsigned format = 0, bits = 0;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + pos;
    std::size_t size = le(chunk + 4, 4);
    std::size_t body = pos + 8;
    if (size > bytes.size() - body) size = bytes.size() - body;  // a recording cut short
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      format = le(bytes.data() + body, 2);
      wav.channels = le(bytes.data() + body + 2, 2);
      wav.rate = le(bytes.data() + body + 4, 4);
      bits = le(bytes.data() + body + 14, 2);
      if (format == 0xFFFE && size >= 26) format = le(bytes.data() + body + 24, 2);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (wav.channels == 0) die("data before format");
      bool pcm16 = format == 1 && bits == 16;
      bool float32 = format == 3 && bits == 32;
      if (!pcm16 && !float32) die("only 16-bit PCM and 32-bit float are read");
      std::size_t width = bits / 8;
      std::size_t frames = size / (width * wav.channels);
      wav.samples.assign(wav.channels, std::vector<double>(frames));
      const unsigned char* p = bytes.data() + body;
      for (std::size_t f = 0; f < frames; ++f) {
        for (unsigned c = 0; c < wav.channels; ++c, p += width) {
          if (pcm16) {
            wav.samples[c][f] = static_cast<std::int16_t>(le(p, 2)) / 32768.0;
          } else {
            std::uint32_t u = le(p, 4);
            float v;
            std::memcpy(&v, &u, 4);
            wav.samples[c][f] = v;
          }
        }
      }
      return wav;
    }
    pos = body + size + (size & 1);
  }
  die("no data in " + path);
}

// A sample of 16-bit PCM read back may differ from the float it was made
// from by its rounding and the writer's scale (32767 or 32768).
constexpr double kAlike = 3.0 / 32768.0;

long loudFrame(const Wav& wav, double above) {
  for (std::size_t f = 0; f < wav.frames(); ++f)
    for (unsigned c = 0; c < wav.channels; ++c)
      if (std::fabs(wav.samples[c][f]) > above) return static_cast<long>(f);
  return -1;
}

// The server's period in the end-to-end runs, and the largest shift, in
// periods, that a late period can leave between two recordings of one run.
constexpr long kPeriod = 512;
constexpr long kMostShift = 8;

// Frames of `a` from `from` against those of `b` `offset` frames later.
struct Match {
  std::size_t compared = 0, alike = 0;
  double most = 0.0;
};
Match compare(const Wav& a, const Wav& b, long offset, std::size_t from, std::size_t to) {
  Match m;
  for (std::size_t f = from; f < to; ++f) {
    const long g = static_cast<long>(f) + offset;
    if (g < 0 || static_cast<std::size_t>(g) >= b.frames()) continue;
    ++m.compared;
    double worst = 0.0;
    for (unsigned c = 0; c < a.channels; ++c)
      worst = std::fmax(worst, std::fabs(a.samples[c][f] - b.samples[c][g]));
    m.most = std::fmax(m.most, worst);
    if (worst <= kAlike) ++m.alike;
  }
  return m;
}

// Whether the RIFF and data sizes are those of the file.
void printComplete(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t riff = le(bytes.data() + 4, 4);
  std::size_t pos = 12, claimed = 0, held = 0;
  while (pos + 8 <= bytes.size()) {
    const std::size_t size = le(bytes.data() + pos + 4, 4);
    if (std::memcmp(bytes.data() + pos, "data", 4) == 0) {
      claimed = size;
      held = bytes.size() - pos - 8;
      break;
    }
    pos += 8 + size + (size & 1);
  }
  std::cout << "riff_size " << riff << "\nfile_size " << bytes.size() << "\ndata_claimed " << claimed
            << "\ndata_held " << held << "\ncomplete "
            << (riff + 8 == bytes.size() && claimed > 0 && claimed == held ? 1 : 0) << "\n";
}

long onsetFrame(const Wav& wav) {
  for (std::size_t f = 0; f < wav.frames(); ++f)
    for (unsigned c = 0; c < wav.channels; ++c)
      if (wav.samples[c][f] != 0.0) return static_cast<long>(f);
  return -1;
}

// A time as seconds from the start, or relative to the onset or the end.
std::size_t frameAt(const Wav& wav, const std::string& text) {
  double base = 0.0;
  std::string rest = text;
  if (text.rfind("onset", 0) == 0) {
    long onset = onsetFrame(wav);
    if (onset < 0) die("no onset in the recording");
    base = static_cast<double>(onset) / wav.rate;
    rest = text.substr(5);
  } else if (text.rfind("end", 0) == 0) {
    base = static_cast<double>(wav.frames()) / wav.rate;
    rest = text.substr(3);
  }
  double offset = 0.0;
  if (!rest.empty()) {
    char* end = nullptr;
    offset = std::strtod(rest.c_str(), &end);
    if (*end != '\0') die("bad time: " + text);
  }
  double seconds = base + offset;
  if (seconds < 0.0) seconds = 0.0;
  std::size_t frame = static_cast<std::size_t>(seconds * wav.rate + 0.5);
  return frame > wav.frames() ? wav.frames() : frame;
}

void span(const Wav& wav, const char* from, const char* to, std::size_t& a, std::size_t& b) {
  a = frameAt(wav, from);
  b = frameAt(wav, to);
  if (b <= a) die(std::string("empty window ") + from + " .. " + to);
}

// Amplitude of one frequency through a Hann window, by the Goertzel recurrence.
double toneAmplitude(const std::vector<double>& x, std::size_t a, std::size_t b, double freq, unsigned rate) {
  const double pi = 3.14159265358979323846;
  std::size_t n = b - a;
  double w = 2.0 * pi * freq / rate;
  double coeff = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double hann = 0.5 - 0.5 * std::cos(2.0 * pi * i / (n - 1));
    windowSum += hann;
    double s = x[a + i] * hann + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  double re = s1 - s2 * std::cos(w);
  double im = s2 * std::sin(w);
  return 2.0 * std::sqrt(re * re + im * im) / windowSum;
}

// The frequency within 3 % of `near` where the windowed amplitude peaks: a
// scan in steps of a tenth of the window's bin, then a parabola through the
// three steps about the peak, in decibels.
double strongestNear(const std::vector<double>& x, std::size_t a, std::size_t b, double near, unsigned rate) {
  const double bin = static_cast<double>(rate) / static_cast<double>(b - a);
  const double step = bin / 10.0;
  double best = near, bestAmp = -1.0;
  for (double f = near * 0.97; f <= near * 1.03; f += step) {
    const double amp = toneAmplitude(x, a, b, f, rate);
    if (amp > bestAmp) {
      bestAmp = amp;
      best = f;
    }
  }
  const double l = 20 * std::log10(toneAmplitude(x, a, b, best - step, rate) + 1e-300);
  const double c = 20 * std::log10(bestAmp + 1e-300);
  const double r = 20 * std::log10(toneAmplitude(x, a, b, best + step, rate) + 1e-300);
  const double bend = l - 2 * c + r;
  return bend < 0 ? best + step * 0.5 * (l - r) / bend : best;
}

// In-place radix-2 transform of n (a power of two) complex values.
void fft(std::vector<double>& re, std::vector<double>& im) {
  const std::size_t n = re.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  const double pi = 3.14159265358979323846;
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * pi / static_cast<double>(len);
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        const double wr = std::cos(angle * k), wi = std::sin(angle * k);
        const double ur = re[i + k], ui = im[i + k];
        const double vr = re[i + k + len / 2] * wr - im[i + k + len / 2] * wi;
        const double vi = re[i + k + len / 2] * wi + im[i + k + len / 2] * wr;
        re[i + k] = ur + vr;
        im[i + k] = ui + vi;
        re[i + k + len / 2] = ur - vr;
        im[i + k + len / 2] = ui - vi;
      }
    }
  }
}

double windowRms(const std::vector<double>& x, std::size_t from, std::size_t width) {
  double sum = 0.0;
  for (std::size_t f = from; f < from + width && f < x.size(); ++f) sum += x[f] * x[f];
  return std::sqrt(sum / static_cast<double>(width));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    die("usage: wav_probe FILE info|onset|rms|tones|peaks|maxdiff|rise|match|complete|loudest|levels|range ...");
  std::string what = argv[2];
  if (what == "complete") {
    readWav(argv[1]);
    printComplete(argv[1]);
    return 0;
  }
  Wav wav = readWav(argv[1]);
  std::cout.precision(6);
  if (what == "info") {
    std::cout << "rate " << wav.rate << "\nchannels " << wav.channels << "\nframes " << wav.frames()
              << "\nseconds " << static_cast<double>(wav.frames()) / wav.rate << "\n";
  } else if (what == "onset") {
    long onset = onsetFrame(wav);
    std::cout << "onset_frame " << onset << "\nonset_seconds "
              << (onset < 0 ? -1.0 : static_cast<double>(onset) / wav.rate) << "\n";
  } else if (what == "rms" && argc == 5) {
    std::size_t a, b;
    span(wav, argv[3], argv[4], a, b);
    for (unsigned c = 0; c < wav.channels; ++c) {
      double sum = 0.0;
      for (std::size_t f = a; f < b; ++f) sum += wav.samples[c][f] * wav.samples[c][f];
      std::cout << "rms" << c << " " << std::sqrt(sum / (b - a)) << "\n";
    }
  } else if (what == "tones" && argc >= 6) {
    std::size_t a, b;
    span(wav, argv[3], argv[4], a, b);
    for (int i = 5; i < argc; ++i) {
      double freq = std::strtod(argv[i], nullptr);
      std::cout << "tone" << argv[i] << " " << toneAmplitude(wav.samples[0], a, b, freq, wav.rate) << "\n";
    }
  } else if (what == "peaks" && argc >= 7) {
    // Separate notes of one pitch start at unrelated phases and can cancel
    // over one long window; the loudest short window shows each note whole.
    std::size_t a, b;
    span(wav, argv[3], argv[4], a, b);
    const std::size_t width = static_cast<std::size_t>(std::strtod(argv[5], nullptr) * wav.rate);
    if (width < 2 || width > b - a) die(std::string("bad window ") + argv[5]);
    const std::size_t hop = std::max<std::size_t>(1, width / 4);
    for (int i = 6; i < argc; ++i) {
      double freq = std::strtod(argv[i], nullptr), most = 0.0;
      for (std::size_t f = a; f + width <= b; f += hop)
        most = std::fmax(most, toneAmplitude(wav.samples[0], f, f + width, freq, wav.rate));
      std::cout << "peak" << argv[i] << " " << most << "\n";
    }
  } else if (what == "maxdiff") {
    if (wav.channels < 2) die("maxdiff needs two channels");
    double most = 0.0;
    std::size_t differing = 0;
    for (std::size_t f = 0; f < wav.frames(); ++f) {
      double d = std::fabs(wav.samples[0][f] - wav.samples[1][f]);
      most = std::fmax(most, d);
      if (d > 0.0) ++differing;
    }
    std::cout << "maxdiff " << most << "\ndiffshare "
              << (wav.frames() == 0 ? 0.0 : static_cast<double>(differing) / wav.frames()) << "\n";
  } else if (what == "rise" && argc == 8) {
    // Notes of one envelope cross a share of their peak equally late after
    // their start, so the crossings of two notes are as far apart as the
    // notes, to a few samples.
    std::size_t a, b;
    span(wav, argv[3], argv[4], a, b);
    const std::size_t width = static_cast<std::size_t>(std::strtod(argv[5], nullptr) * wav.rate);
    if (width < 2 || width > b - a) die(std::string("bad window ") + argv[5]);
    const double freq = std::strtod(argv[6], nullptr), share = std::strtod(argv[7], nullptr);
    std::vector<double> level;
    for (std::size_t f = a; f + width <= b; f += 8)
      level.push_back(toneAmplitude(wav.samples[0], f, f + width, freq, wav.rate));
    const double most = *std::max_element(level.begin(), level.end());
    std::size_t i = 0;
    while (level[i] < share * most) ++i;
    std::cout << "rise_seconds " << static_cast<double>(a + 8 * i + width) / wav.rate << "\nrise_peak "
              << most << "\n";
  } else if (what == "match" && argc == 4) {
    const Wav other = readWav(argv[3]);
    if (other.channels != wav.channels || other.rate != wav.rate) die("the two differ in format");
    // The first sample clear of the 16-bit recording's rounding marks the
    // same moment in both; a few frames either way settle it.
    const double loud = 1e-3;
    const long a = loudFrame(wav, loud), b = loudFrame(other, loud);
    if (a < 0 || b < 0) die("no loud sample to align on");
    const std::size_t window = std::min<std::size_t>(4096, wav.frames() - a);
    long best = b - a;
    double bestMost = 1e9;
    for (long d = -16; d <= 16; ++d) {
      const Match m = compare(wav, other, b - a + d, a, a + window);
      if (m.compared == window && m.most < bestMost) {
        bestMost = m.most;
        best = b - a + d;
      }
    }
    // A period that the server passed while the piece was late (an xrun)
    // is in one recording and not the other, which shifts all that follows
    // by whole periods: period by period, where the offset so far no longer
    // fits, the nearest shift by whole periods that fits the period whole
    // is taken instead.
    const long offset = best;
    Match m;
    std::size_t realigned = 0;
    for (std::size_t from = static_cast<std::size_t>(a); from < wav.frames(); from += kPeriod) {
      const std::size_t to = std::min(wav.frames(), from + kPeriod);
      Match piece = compare(wav, other, best, from, to);
      if (piece.alike < piece.compared) {
        for (long k = 1; k <= kMostShift && piece.alike < piece.compared; ++k) {
          for (long shift : {k * kPeriod, -k * kPeriod}) {
            const Match tried = compare(wav, other, best + shift, from, to);
            if (tried.compared == to - from && tried.alike == tried.compared) {
              best += shift;
              piece = tried;
              ++realigned;
              break;
            }
          }
        }
      }
      m.compared += piece.compared;
      m.alike += piece.alike;
      m.most = std::fmax(m.most, piece.most);
    }
    const std::size_t span = wav.frames() - a;
    std::cout << "offset " << offset << "\ncompared " << m.compared << "\nmatchshare "
              << (m.compared == 0 ? 0.0 : static_cast<double>(m.alike) / m.compared) << "\ncoverage "
              << static_cast<double>(m.compared) / span << "\nmaxdiff " << m.most << "\nrealigned "
              << realigned << "\n";
  } else if (what == "loudest" && argc == 4) {
    const std::size_t width = static_cast<std::size_t>(std::strtod(argv[3], nullptr) * wav.rate);
    if (width < 2 || width > wav.frames()) die(std::string("bad window ") + argv[3]);
    const std::vector<double>& x = wav.samples[0];
    double sum = 0.0, most = 0.0;
    std::size_t at = 0;
    for (std::size_t f = 0; f < wav.frames(); ++f) {
      sum += x[f] * x[f];
      if (f >= width) sum -= x[f - width] * x[f - width];
      if (f + 1 >= width && sum > most) {
        most = sum;
        at = f + 1 - width;
      }
    }
    std::cout << "rms " << std::sqrt(std::fmax(most, 0.0) / width) << "\nat "
              << static_cast<double>(at) / wav.rate << "\n";
  } else if (what == "partial" && argc == 6) {
    std::size_t a, b;
    span(wav, argv[3], argv[4], a, b);
    std::cout.precision(9);
    std::cout << "partial" << argv[5] << " "
              << strongestNear(wav.samples[0], a, b, std::strtod(argv[5], nullptr), wav.rate) << "\n";
  } else if (what == "bands" && argc == 5) {
    // Power spectrum through a Hann window, summed over each band: the
    // levels of one sound at two rates compare band by band.
    std::size_t a, b;
    span(wav, argv[3], argv[4], a, b);
    std::size_t n = 1;
    while (n < b - a) n <<= 1;
    std::vector<double> re(n, 0.0), im(n, 0.0);
    const double pi = 3.14159265358979323846;
    for (std::size_t i = 0; i < b - a; ++i)
      re[i] = wav.samples[0][a + i] * (0.5 - 0.5 * std::cos(2 * pi * i / (b - a - 1)));
    fft(re, im);
    const double centres[] = {63,  80,  100, 125, 160,  200,  250,  315,  400,  500,  630,
                              800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000};
    for (double centre : centres) {
      const double lo = centre / std::pow(2.0, 1.0 / 6), hi = centre * std::pow(2.0, 1.0 / 6);
      double power = 0.0;
      for (std::size_t k = 1; k < n / 2; ++k) {
        const double f = static_cast<double>(k) * wav.rate / n;
        if (f >= lo && f < hi) power += re[k] * re[k] + im[k] * im[k];
      }
      // The band's mean square, scaled by the transform's length and the
      // window's energy, so rates and lengths compare.
      const double level = power / (static_cast<double>(b - a) * static_cast<double>(b - a) * 0.375 / 2);
      std::cout << "band" << centre << " " << 10 * std::log10(level + 1e-30) << "\n";
    }
  } else if (what == "fall" && argc == 6) {
    const std::size_t from = frameAt(wav, argv[3]);
    const std::size_t width = static_cast<std::size_t>(std::strtod(argv[4], nullptr) * wav.rate);
    const double drop = std::strtod(argv[5], nullptr);
    if (width == 0) die("empty window");
    const double start = windowRms(wav.samples[0], from, width);
    const double target = start * std::pow(10.0, -drop / 20);
    double seconds = -1.0;
    for (std::size_t f = from; f + width <= wav.frames(); f += width / 4 + 1) {
      if (windowRms(wav.samples[0], f, width) <= target) {
        seconds = static_cast<double>(f - from) / wav.rate;
        break;
      }
    }
    std::cout << "fall_seconds " << seconds << "\n";
  } else if (what == "levels" && argc == 4) {
    const Wav other = readWav(argv[3]);
    if (other.rate != wav.rate) die("the two differ in rate");
    const long a = onsetFrame(wav), b = onsetFrame(other);
    if (a < 0 || b < 0) die("no onset to align on");
    const double quiet = -40.0;
    auto decibels = [&](const Wav& w, std::size_t from) {
      double sum = 0.0;
      for (std::size_t f = from; f < from + w.rate; ++f) sum += w.samples[0][f] * w.samples[0][f];
      const double rms = std::sqrt(sum / w.rate);
      return rms > 0.0 ? 20.0 * std::log10(rms) : -400.0;
    };
    std::size_t seconds = 0, compared = 0;
    double most = 0.0, loudest = -400.0, worstAt = -1.0;
    std::vector<double> differences;
    for (std::size_t s = 0;; ++s) {
      const std::size_t fa = a + s * wav.rate, fb = b + s * other.rate;
      if (fa + wav.rate > wav.frames() || fb + other.rate > other.frames()) break;
      ++seconds;
      const double da = decibels(wav, fa), db = decibels(other, fb);
      loudest = std::fmax(loudest, std::fmax(da, db));
      if (da <= quiet || db <= quiet) continue;
      ++compared;
      differences.push_back(std::fabs(da - db));
      if (std::fabs(da - db) > most) {
        most = std::fabs(da - db);
        worstAt = static_cast<double>(s);
      }
    }
    std::sort(differences.begin(), differences.end());
    const double median = differences.empty() ? 0.0 : differences[differences.size() / 2];
    const double within = differences.empty() ? 0.0
                                               : static_cast<double>(std::upper_bound(differences.begin(),
                                                                                      differences.end(), 1.0) -
                                                                     differences.begin()) /
                                                     differences.size();
    std::cout << "seconds " << seconds << "\ncompared " << compared << "\nmost_db " << most << "\nworst_second "
              << worstAt << "\nmedian_db " << median << "\nwithin_1db " << within << "\nloudest_db " << loudest
              << "\n";
  } else if (what == "range") {
    // Frames with any channel out of range; a second is a run of rate frames
    // from the start.
    double most = 0.0;
    std::size_t nonfinite = 0, over = 0, overSeconds = 0, mostInASecond = 0, inThisSecond = 0;
    for (std::size_t f = 0; f < wav.frames(); ++f) {
      if (wav.rate > 0 && f % wav.rate == 0) {
        if (inThisSecond > 0) ++overSeconds;
        mostInASecond = std::max(mostInASecond, inThisSecond);
        inThisSecond = 0;
      }
      bool bad = false, beyond = false;
      for (unsigned c = 0; c < wav.channels; ++c) {
        const double x = wav.samples[c][f];
        if (!std::isfinite(x)) {
          bad = true;
          continue;
        }
        most = std::fmax(most, std::fabs(x));
        beyond = beyond || std::fabs(x) > 1.0;
      }
      nonfinite += bad;
      over += beyond;
      inThisSecond += bad || beyond;
    }
    if (inThisSecond > 0) ++overSeconds;
    mostInASecond = std::max(mostInASecond, inThisSecond);
    std::cout << "peak " << most << "\nnonfinite " << nonfinite << "\nover " << over
              << "\nover_seconds " << overSeconds << "\nmost_over_in_a_second " << mostInASecond << "\n";
  } else {
    die("unknown measurement or wrong arguments: " + what);
  }
  return 0;
}
