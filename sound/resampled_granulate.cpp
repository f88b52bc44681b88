/*
 * Loading reads a sound file whole and, where its rate differs from the stream's, converts it
 * through libsamplerate and keeps the result in a map shared by all granulators. Each granulator
 * then plays from its own copy.
 */
#include "sound/resampled_granulate.h"

#include <samplerate.h>
#include <stk/FileRead.h>

#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

stk::StkFrames resampleFrames(const stk::StkFrames& frames, double fromRate, double toRate) {
  // Leaving here also keeps a zero rate out of the division below.
  if (fromRate <= 0.0 || toRate <= 0.0 || fromRate == toRate || frames.frames() == 0) return frames;
  const unsigned int channels = frames.channels();
  const double ratio = toRate / fromRate;
  std::vector<float> in(frames.size());
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(frames[i]);
  // Rounding up and adding one leaves room for the last frame: 1000 frames from 44100 to 48000 Hz
  // make 1088.4, so room for 1090.
  const long outFrames = static_cast<long>(std::ceil(static_cast<double>(frames.frames()) * ratio)) + 1;
  std::vector<float> out(static_cast<std::size_t>(outFrames) * channels);

  SRC_DATA data{};
  data.data_in = in.data();
  data.input_frames = static_cast<long>(frames.frames());
  data.data_out = out.data();
  data.output_frames = outFrames;
  data.src_ratio = ratio;
  const int failed = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, static_cast<int>(channels));
  if (failed != 0) throw stk::StkError(std::string("resampling a sound file: ") + src_strerror(failed));

  // The converter may produce fewer frames than there is room for; only those it reports are kept,
  // so no unfilled end is played.
  stk::StkFrames result(static_cast<unsigned int>(data.output_frames_gen), channels);
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = out[i];
  result.setDataRate(toRate);
  return result;
}

namespace {

// Eight voices load the same three files: each is resampled once a rate,
// not once a voice. Voices are made on one thread at a time; the lock is
// for the rule's sake, never on the audio thread.
std::mutex cacheLock;
// Entries stay until the program ends, so a file changed on disk under the same path is not read
// again at that rate.
std::map<std::pair<std::string, double>, stk::StkFrames> resampledFiles;

}  // namespace

void ResampledGranulate::openResampled(const std::string& path) {
  stk::FileRead file(path, false);
  const double rate = stk::Stk::sampleRate();
  if (file.fileRate() == rate) {
    data_.resize(file.fileSize(), file.channels());
    file.read(data_);
  } else {
    std::lock_guard<std::mutex> hold(cacheLock);
    const auto key = std::make_pair(path, rate);
    auto found = resampledFiles.find(key);
    if (found == resampledFiles.end()) {
      stk::StkFrames read(file.fileSize(), file.channels());
      file.read(read);
      // A conversion that throws leaves no entry, and the next load tries again.
      found = resampledFiles.emplace(key, resampleFrames(read, file.fileRate(), rate)).first;
    }
    data_ = found->second;
  }
  // The output frame needs the file's channel count before reset() clears it channel by channel.
  lastFrame_.resize(1, file.channels(), 0.0);
  reset();
}
