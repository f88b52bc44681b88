// The pictures on their way to ffmpeg: the rendering thread reads each
// picture back into a free slot and hands it on; a thread of the
// shipper's own turns it into the film's colours (render/yuv_convert.h:
// yuv420p for H.264, its RGB as it is for a lossless film or PNGs)
// and writes it into ffmpeg's pipe, in the order handed, while the
// rendering thread goes on with the sound and the next picture. It holds
// the piece's state in no way, so it changes nothing the film shows: the
// frames go out as they came, whenever it runs.
//
// Threads: the rendering thread calls everything; the shipper's thread
// only converts and writes. Two slots, each owned by one side at a time,
// handed over under a mutex: the rendering thread waits for a free slot
// while ffmpeg is behind, so no frame is dropped and memory stays two
// pictures. A picture may also be handed where it lies (a mapped pixel
// buffer, render/frame_readback.h): the caller keeps it there until
// waitConverted() says the shipper has read it, and hands at most
// kHandedAhead such pictures ahead of the conversions. Each picture's
// colours are made in kColourBands bands of rows at once, one on the
// shipper's thread and each other on a helper of its own, which touch
// nothing but their band: the bytes are those of one conversion.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class FfmpegPipe;

class FrameShipper {
 public:
  enum class Colours { yuv420, rgb24 };
  FrameShipper(int width, int height, FfmpegPipe& encoder, Colours colours = Colours::yuv420);
  ~FrameShipper();  // stops the thread; what it had not written is lost
  FrameShipper(const FrameShipper&) = delete;
  FrameShipper& operator=(const FrameShipper&) = delete;

  // A slot for the next picture's RGBA bytes, once one is free; null once
  // a write has failed (ffmpeg ended).
  unsigned char* freeSlot();
  // Hands the slot freeSlot() gave to the shipper.
  void send();
  // Hands a picture of the caller's, kept in place until the shipper has
  // converted it.
  static constexpr unsigned kHandedAhead = 4;
  void send(const unsigned char* picture);
  // Waits until the first `count` pictures handed are converted, so their
  // memory is free again. False if a write failed.
  bool waitConverted(unsigned long long count);
  // Waits until every frame handed is written. False if a write failed.
  bool finish();

  static constexpr int kColourBands = 4;

  // Seconds the shipper's thread spent on the colours and on writing, the
  // latter mostly waiting for ffmpeg to read; finish() must have returned.
  double colourSeconds() const { return colouring; }
  double writeSeconds() const { return writing; }

 private:
  void run();
  // The picture's colours, all bands; and one band, on any of the threads.
  void convert(const unsigned char* picture);
  void convertBand(const unsigned char* picture, int band);
  void bandHelper(int band);

  int width;
  int height;
  FfmpegPipe& encoder;
  Colours colours;
  std::vector<unsigned char> slots[2];
  const unsigned char* handedPictures[kHandedAhead] = {};  // guarded by mutex
  std::vector<unsigned char> filmFrame;  // the film's colours, the shipper's own

  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by mutex: how many frames were handed, converted and written,
  // whether a write failed, and whether the thread should end.
  unsigned long long handed = 0;
  unsigned long long converted = 0;
  unsigned long long written = 0;
  bool failed = false;
  bool ending = false;

  double colouring = 0.0;  // the shipper's thread's own until finish()
  double writing = 0.0;
  std::thread thread;

  // Guarded by bandMutex: the picture the helpers convert, counted so each
  // sees a new one once, the bands not done yet, and whether they end.
  std::mutex bandMutex;
  std::condition_variable bandChanged;
  const unsigned char* bandPicture = nullptr;
  unsigned long long bandPictures = 0;
  int bandsLeft = 0;
  bool bandsEnding = false;
  std::vector<std::thread> bandThreads;
};
