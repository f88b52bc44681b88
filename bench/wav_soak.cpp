// A recording past the 4 GiB one WAV file holds, written for real: the
// recorder and its writer given 4 GiB and SECONDS more of a tone at 44100 Hz,
// as fast as the disk takes it. Prints each part's name and size; read
// them back with soxi.
//
//   arbor_wav_soak FOLDER [SECONDS]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/recorder.h"
#include "sound/wav_writer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: arbor_wav_soak FOLDER [SECONDS]\n");
    return 2;
  }
  constexpr unsigned kRate = 44100, kBlock = 4096;
  const double extra = argc > 2 ? std::atof(argv[2]) : 60.0;
  const std::uint64_t frames = WavWriter::kMaxDataBytes / 8 + static_cast<std::uint64_t>(extra * kRate);
  const std::string name = std::string(argv[1]) + "/soak.wav";
  int parts = 1;
  const auto started = std::chrono::steady_clock::now();
  Recorder recorder(openWavSink(name, kRate, 1, [&parts](const std::string& full, const std::string& next, int part) {
    std::printf("%s full, on in %s\n", full.c_str(), next.c_str());
    parts = part;
  }));
  std::vector<double> block(2 * kBlock);
  for (std::uint64_t at = 0; at < frames; at += kBlock) {
    const unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(kBlock, frames - at));
    for (unsigned f = 0; f < n; ++f) block[2 * f] = block[2 * f + 1] = 0.25 * std::sin((at + f) * 0.0627);
    recorder.push(block.data(), n);
    recorder.drain();
  }
  recorder.stop();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%llu frames (%.1f s of sound) in %d parts, written in %.1f s%s%s\n",
              static_cast<unsigned long long>(recorder.framesWritten()), static_cast<double>(frames) / kRate, parts,
              seconds, recorder.failure().empty() ? "" : ": ", recorder.failure().c_str());
  for (int part = 1; part <= parts; ++part) std::printf("%s\n", recordingPartName(name, part).c_str());
  return recorder.failure().empty() ? 0 : 1;
}
