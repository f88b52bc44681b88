/*
 * Queues handed pictures in a ring and takes them one at a time through convert() and the
 * encoder's write on a thread of its own. The counters keep handed >= converted >= written, and
 * each change of them notifies `changed`, on which the calls that wait for room or progress sleep.
 * A second mutex and condition drive the band helpers the same way. A failed write is final:
 * nothing clears `failed`.
 */
#include "render/frame_shipper.h"

#include "core/clock.h"
#include "render/ffmpeg_pipe.h"
#include "render/yuv_convert.h"

FrameShipper::FrameShipper(int w, int h, FfmpegPipe& pipe, Colours kind)
    : width(w), height(h), encoder(pipe), colours(kind),
      filmFrame(kind == Colours::yuv420 ? yuv420Bytes(w, h) : rgb24Bytes(w, h)) {
  for (std::vector<unsigned char>& slot : slots) slot.resize(static_cast<std::size_t>(w) * h * 4);
  for (int band = 1; band < kColourBands; ++band) bandThreads.emplace_back(&FrameShipper::bandHelper, this, band);
  thread = std::thread(&FrameShipper::run, this);
}

// The shipper's thread is joined first, while the helpers still run: it may be inside convert(),
// and would wait there forever for bands that ended helpers never finish.
FrameShipper::~FrameShipper() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    ending = true;
  }
  changed.notify_all();
  thread.join();
  {
    std::lock_guard<std::mutex> lock(bandMutex);
    bandsEnding = true;
  }
  bandChanged.notify_all();
  for (std::thread& helper : bandThreads) helper.join();
}

// With handed 2 and written 1, frame 0 is out, so slot 0 is given while frame 1 may still be read
// from slot 1.
unsigned char* FrameShipper::freeSlot() {
  std::unique_lock<std::mutex> lock(mutex);
  // Slot handed % 2 is free once the frame two before it is written.
  changed.wait(lock, [this] { return failed || handed - written < 2; });
  return failed ? nullptr : slots[handed % 2].data();
}

void FrameShipper::send() {
  std::unique_lock<std::mutex> lock(mutex);
  const unsigned char* slot = slots[handed % 2].data();
  lock.unlock();
  send(slot);
}

void FrameShipper::send(const unsigned char* picture) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    handedPictures[handed % kHandedAhead] = picture;
    ++handed;
  }
  changed.notify_all();
}

bool FrameShipper::waitConverted(unsigned long long count) {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [this, count] { return failed || converted >= count; });
  return !failed;
}

bool FrameShipper::finish() {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [this] { return failed || written == handed; });
  return !failed;
}

void FrameShipper::run() {
  for (;;) {
    const unsigned char* picture;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // After a failed write no more pictures are taken; the thread sleeps here until the
      // destructor sets `ending`.
      changed.wait(lock, [this] { return ending || (!failed && written < handed); });
      if (ending) return;
      picture = handedPictures[written % kHandedAhead];
    }
    double t = steadySeconds();
    convert(picture);
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Counted before the write, so waitConverted() gives the caller its memory back without
      // waiting for ffmpeg.
      ++converted;
    }
    changed.notify_all();
    const double convertedAt = steadySeconds();
    colouring += convertedAt - t;
    const bool ok = encoder.write(filmFrame.data(), filmFrame.size());
    writing += steadySeconds() - convertedAt;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (ok) {
        ++written;
      } else {
        failed = true;
      }
    }
    changed.notify_all();
  }
}

void FrameShipper::convert(const unsigned char* picture) {
  {
    std::lock_guard<std::mutex> lock(bandMutex);
    bandPicture = picture;
    ++bandPictures;
    bandsLeft = kColourBands - 1;
  }
  bandChanged.notify_all();
  convertBand(picture, 0);
  std::unique_lock<std::mutex> lock(bandMutex);
  // Until the last band is done filmFrame is incomplete, and a helper could still miss a newer
  // picture.
  bandChanged.wait(lock, [this] { return bandsLeft == 0; });
}

void FrameShipper::convertBand(const unsigned char* picture, int band) {
  // Bands of whole pairs of rows: each pair's chroma is its own.
  const int pairs = height / 2;
  // Multiplying before dividing makes each band end where the next begins: 1084 rows are 542
  // pairs, cut at 135, 271 and 406, so the bands start at rows 0, 270, 542 and 812.
  const int first = 2 * (pairs * band / kColourBands), last = 2 * (pairs * (band + 1) / kColourBands);
  if (colours == Colours::yuv420) {
    rgbaToYuv420Rows(picture, width, height, filmFrame.data(), first, last);
  } else {
    rgbaToRgb24Rows(picture, width, height, filmFrame.data(), first, last);
  }
}

void FrameShipper::bandHelper(int band) {
  unsigned long long seen = 0;
  for (;;) {
    const unsigned char* picture;
    {
      std::unique_lock<std::mutex> lock(bandMutex);
      // The count tells a new picture, not the pointer, as the same address comes again when a
      // slot is reused.
      bandChanged.wait(lock, [this, seen] { return bandsEnding || bandPictures != seen; });
      if (bandsEnding) return;
      seen = bandPictures;
      picture = bandPicture;
    }
    convertBand(picture, band);
    {
      std::lock_guard<std::mutex> lock(bandMutex);
      --bandsLeft;
    }
    bandChanged.notify_all();
  }
}
