#include "render/film_render.h"

#include <GL/gl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/frame.h"
#include "app/globals.h"
#include "app/growth_control.h"
#include "app/midi_source.h"
#include "app/options.h"
#include "app/piece_files.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/virtual_time.h"
#include "app/voices.h"
#include "core/clock.h"
#include "core/failure.h"
#include "render/egl_context.h"
#include "render/ffmpeg_pipe.h"
#include "render/film_files.h"
#include "render/film_timeline.h"
#include "render/frame_readback.h"
#include "render/progress.h"
#include "render/frame_shipper.h"
#include "sound/audio_callback.h"
#include "sound/recorder.h"
#include "tree/tree.h"

namespace {

constexpr const char* kFfmpeg = "ffmpeg";

// Wall seconds spent in each part of the work, for the closing line.
struct Spent {
  double drawing = 0.0;   // the frame's calls
  double readback = 0.0;  // the wait for GL to finish the picture, and the read
  double colours = 0.0;   // the film's colours made from the picture, on the shipper's thread
  double encoding = 0.0;  // waiting for ffmpeg: a pipe full, then the finish
  double sound = 0.0;

  // The seconds since `since`, which moves on to now.
  static double lap(double& since) {
    const double now = steadySeconds();
    const double spent = now - since;
    since = now;
    return spent;
  }
};

// A tree the last frame finished is reported (its number on a line of its
// own) by the next frame, which hands on to the next tree.
bool frameReportsATree() {
  const int n = numTrees.load(std::memory_order_acquire);
  const int current = currTree.load();
  return current < n && trees[current]->isDone();
}

std::string percent(double part, double whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", whole > 0.0 ? 100.0 * part / whole : 0.0);
  return text;
}

[[noreturn]] void ffmpegFailed(const char* doing, int status, const FfmpegPipe& ffmpeg) {
  const std::string words = ffmpeg.lastWords();
  throw StartupError(std::string("arborvance: ffmpeg failed ") + doing + " (status " + std::to_string(status) +
                     ")" + (words.empty() ? "" : ": " + words) + "\n");
}

// The sound: each block mixed by the stream's own callback and kept, up to
// the film's length, in the WAV file and in the pipe to the sound's
// encoder, if the film has one, which makes the film's sound while the
// pictures are drawn.
class FilmSound {
 public:
  FilmSound(std::unique_ptr<FrameSink> sink, const std::string& name, FfmpegPipe* encoder, std::uint64_t samples,
            Spent& spent)
      : name(name), recorder(std::move(sink)), encoder(encoder), samplesLeft(samples), spent(spent),
        block(2 * kPeriodFrames), samples(2 * kPeriodFrames) {}

  void mix(double streamTime) {
    double t = steadySeconds();
    audioCallback(block.data(), nullptr, kPeriodFrames, streamTime, 0, nullptr);
    const std::uint64_t keep = std::min<std::uint64_t>(kPeriodFrames, samplesLeft);
    recorder.push(block.data(), static_cast<unsigned>(keep));
    recorder.drain();
    // A sound that cannot be written (a full disk) ends the render now.
    if (!recorder.failure().empty()) failed();
    samplesLeft -= keep;
    // The same 32-bit floats the WAV file holds.
    for (std::size_t i = 0; i < 2 * keep; ++i) samples[i] = static_cast<float>(block[i]);
    spent.sound += Spent::lap(t);
    if (encoder == nullptr) return;
    if (!encoder->write(samples.data(), 2 * keep * sizeof(float)))
      ffmpegFailed("on the sound", encoder->finish(), *encoder);
    spent.encoding += Spent::lap(t);
  }

  // Closes the file; throws a StartupError if it could not be written.
  void finish() {
    recorder.stop();
    if (!recorder.failure().empty()) failed();
  }

 private:
  [[noreturn]] void failed() const {
    throw StartupError("arborvance: cannot write the sound " + name + ": " + recorder.failure() + "\n");
  }

  std::string name;
  Recorder recorder;
  FfmpegPipe* encoder;
  std::uint64_t samplesLeft;
  Spent& spent;
  std::vector<double> block;
  std::vector<float> samples;
};

// The pictures: each frame drawn into one of two framebuffers in turn,
// and read into the ring of pixel buffers (render/frame_readback.h) only
// once the next one is drawn, so GL's threads finish it while this one
// mixes the sound and draws; the buffer is mapped and handed on to ffmpeg
// (render/frame_shipper.h) a frame later still, so nothing waits for GL.
// The frame's calls read the piece's state as they are made: what the
// sound's steps change after them is not in the picture.
class FilmPictures {
 public:
  FilmPictures(FrameReadback& frames, FrameShipper& shipper, FfmpegPipe& encoder, Spent& spent)
      : frames(frames), shipper(shipper), encoder(encoder), spent(spent) {}

  void draw(int motionSteps) {
    double t = steadySeconds();
    composeFrame(motionSteps);
    glFlush();
    spent.drawing += Spent::lap(t);
    ++drawnFrames;
    drawn = true;
  }

  // Once a frame is drawn: the one before it into the ring, the one before
  // that on to the shipper, and the other framebuffer made ready.
  void ship() {
    if (!drawn) return;
    drawn = false;
    while (readFrames + 1 < drawnFrames) readNext();
    while (handedFrames + 1 < readFrames) handNext();
    frames.drawInto(static_cast<int>(drawnFrames % FrameReadback::kFramebuffers));
  }

  // Every frame drawn, on to the shipper.
  void flush() {
    while (readFrames < drawnFrames) readNext();
    while (handedFrames < readFrames) handNext();
  }

 private:
  void readNext() {
    double t = steadySeconds();
    const unsigned long long frame = readFrames;
    const int buffer = static_cast<int>(frame % FrameReadback::kBuffers);
    // The buffer held the picture kBuffers frames back: free once the
    // shipper has read it.
    if (frame >= FrameReadback::kBuffers) {
      if (!shipper.waitConverted(frame - FrameReadback::kBuffers + 1))
        ffmpegFailed("on the pictures", encoder.finish(), encoder);
      spent.encoding += Spent::lap(t);
      frames.unmap(buffer);
    }
    frames.readInto(static_cast<int>(frame % FrameReadback::kFramebuffers), buffer);
    ++readFrames;
    spent.readback += Spent::lap(t);
  }

  void handNext() {
    double t = steadySeconds();
    const unsigned char* picture = frames.map(static_cast<int>(handedFrames % FrameReadback::kBuffers));
    if (picture == nullptr) throw StartupError("arborvance: the GL cannot map the picture it read back\n");
    shipper.send(picture);
    ++handedFrames;
    spent.readback += Spent::lap(t);
  }

  FrameReadback& frames;
  FrameShipper& shipper;
  FfmpegPipe& encoder;
  Spent& spent;
  bool drawn = false;
  // Frames drawn, read into the ring, and handed to the shipper.
  unsigned long long drawnFrames = 0;
  unsigned long long readFrames = 0;
  unsigned long long handedFrames = 0;
};

// The piece's own start-up steps, as main takes them, less the window,
// the stream and the port.
void makePiece(const Options& options) {
  const PieceFiles found = findPieceFiles(std::getenv("ARBORVANCE_DATA"), programPath());
  makeVoices(found.sounds, options.sampleRate);
  setListenChannel(options.channel);
  // A film grows one forest: --replant is refused with --render.
  buildScene({options.seed, -1.0, found.grass});
}

class FilmRender {
 public:
  FilmRender(const Options& chosen, FilmFiles& made) : options(chosen), files(made) {}

  void run() {
    const double started = steadySeconds();
    VirtualTime time;
    // Whatever reads the piece's clock reads the film's time.
    const ClockInPlace inPlace(time.clock());
    const std::unique_ptr<MidiFilePlayer> file = loadMidiFile(options, nullptr, time.clock());
    files.claim();
    std::unique_ptr<FrameSink> wav = openSound();

    EglContext gl;
    FrameReadback frames(options.width, options.height);
    setFilmScene(options.width, options.height);
    makePiece(options);

    SchedulePlayback playback(file->schedule(), false, 0.0);
    time.play(&playback, midiCallback, nullptr);
    const double seconds = file->schedule().length + options.tail;
    const FilmLength length = filmLength(seconds, options.fps, options.sampleRate, kPeriodFrames);

    // An image sequence is written by the pictures' encoder as it goes,
    // with no sound of its own beside the WAV and nothing to put together.
    const PictureFormat kind = files.sequence() ? PictureFormat::png
                              : options.lossless ? PictureFormat::ffv1
                                                 : PictureFormat::h264;
    FfmpegPipe encoder(kFfmpeg,
                       encodeArguments(options.width, options.height, options.fps,
                                       files.sequence() ? files.framesPart() : files.videoPart(), kind),
                       true);
    const Running encoding(running[0], encoder);
    std::unique_ptr<FfmpegPipe> soundEncoder;
    if (!files.sequence())
      soundEncoder = std::make_unique<FfmpegPipe>(
          kFfmpeg, soundArguments(options.sampleRate, files.audioPart(), options.lossless), true);
    const Running soundEncoding(running[1], soundEncoder.get());
    Spent spent;
    FilmSound sound(std::move(wav), files.sound(), soundEncoder.get(), length.samples, spent);
    FrameShipper shipper(options.width, options.height, encoder,
                         kind == PictureFormat::h264 ? FrameShipper::Colours::yuv420 : FrameShipper::Colours::rgb24);
    FilmPictures pictures(frames, shipper, encoder, spent);
    ProgressBar bar(stderr, isatty(STDERR_FILENO) != 0);

    FilmTimeline timeline(length, options.fps, options.sampleRate, kPeriodFrames);
    for (FilmTimeline::Step step = timeline.next(); step.kind != FilmTimeline::Kind::end; step = timeline.next()) {
      time.advanceTo(step.seconds);
      if (step.kind == FilmTimeline::Kind::block) {
        sound.mix(step.seconds);
        continue;
      }
      pictures.ship();
      if (step.index > 0)
        bar.update({step.index, length.frames, static_cast<double>(step.index) / options.fps, steadySeconds() - started});
      if (frameReportsATree()) bar.clear();
      pictures.draw(time.takeMotionSteps());
    }
    pictures.ship();
    pictures.flush();
    bar.update({length.frames, length.frames, static_cast<double>(length.frames) / options.fps, steadySeconds() - started});

    double t = steadySeconds();
    sound.finish();
    if (!shipper.finish()) ffmpegFailed("on the pictures", encoder.finish(), encoder);
    spent.encoding += Spent::lap(t);

    spent.colours = shipper.colourSeconds();
    const int encoded = encoder.finish();
    if (encoded != 0) ffmpegFailed("on the pictures", encoded, encoder);
    if (soundEncoder) {
      const int soundEncoded = soundEncoder->finish();
      if (soundEncoded != 0) ffmpegFailed("on the sound", soundEncoded, *soundEncoder);
      FfmpegPipe mux(kFfmpeg, muxArguments(files.videoPart(), files.audioPart(), files.filmPart(), files.container()),
                     false);
      const Running muxing(running[0], mux);
      const int muxed = mux.finish();
      if (muxed != 0) ffmpegFailed("putting the sound to the pictures", muxed, mux);
    }
    spent.encoding += Spent::lap(t);
    files.commit();

    const double wall = steadySeconds() - started;
    const double film = static_cast<double>(length.frames) / options.fps;
    // The figures have a bounded width; the names, which can be as long as
    // any path, are appended whole.
    char figures[512];
    std::snprintf(figures, sizeof figures,
                  "arborvance: rendered %llu frames, %.2f s of film in %.1f s (%.2fx real time; drawing %s, "
                  "read-back %s, sound %s, waiting for the encoder %s; beside them, colours %s): ",
                  static_cast<unsigned long long>(length.frames), film, wall, film / wall,
                  percent(spent.drawing, wall).c_str(), percent(spent.readback, wall).c_str(),
                  percent(spent.sound, wall).c_str(), percent(spent.encoding, wall).c_str(),
                  percent(spent.colours, wall).c_str());
    bar.finish(figures + files.film() + " and " + files.sound());
  }

  // The way out, from another thread: ffmpeg ended, the parts removed.
  // By the process id alone: the pipe itself belongs to the rendering
  // thread, which may be leaving it behind at this very moment.
  void abandon() {
    for (std::atomic<pid_t>& slot : running) {
      const pid_t ffmpeg = slot.exchange(-1);
      if (ffmpeg > 0) kill(ffmpeg, SIGKILL);
    }
    files.removeParts();
  }

 private:
  // The ffmpeg that runs, for as long as its pipe lives.
  struct Running {
    Running(std::atomic<pid_t>& slot, const FfmpegPipe& ffmpeg) : slot(slot) { slot.store(ffmpeg.pid()); }
    Running(std::atomic<pid_t>& slot, const FfmpegPipe* ffmpeg) : slot(slot) {
      slot.store(ffmpeg != nullptr ? ffmpeg->pid() : -1);
    }
    ~Running() { slot.store(-1); }
    std::atomic<pid_t>& slot;
  };

  // The piece's clock for as long as the render runs.
  struct ClockInPlace {
    explicit ClockInPlace(Clock& clock) { usePieceClock(&clock); }
    ~ClockInPlace() { usePieceClock(nullptr); }
  };

  std::unique_ptr<FrameSink> openSound() {
    try {
      return openWavSink(files.soundPart(), options.sampleRate);
    } catch (const std::runtime_error& error) {
      throw StartupError("arborvance: cannot write the sound " + files.sound() + ": " + error.what() + "\n");
    }
  }

  const Options& options;
  FilmFiles& files;
  // The ffmpegs that run now (pictures or the final one, and sound), for
  // the way out to end.
  std::atomic<pid_t> running[2] = {-1, -1};
};

}  // namespace

int renderFilm(const Options& options) {
  // ffmpeg ending early must show as a failed write, not end the render.
  signal(SIGPIPE, SIG_IGN);
  // The way out runs its steps after this returns, as main ends: the step
  // keeps what it touches alive until then.
  const auto files = std::make_shared<FilmFiles>(options.render, static_cast<long>(getpid()), options.lossless);
  const auto shared = std::make_shared<FilmRender>(options, *files);
  FilmRender& render = *shared;
  addShutdownStep([shared, files] { shared->abandon(); });
  try {
    render.run();
  } catch (const StartupError& error) {
    render.abandon();
    error.print();
    // Every failure of a render is one, whatever status its line came with.
    return error.status() == 0 ? 1 : error.status();
  } catch (const std::exception& error) {
    // What no step foresaw (no memory for a frame, no thread): still one line.
    render.abandon();
    std::fprintf(stderr, "arborvance: the render failed: %s\n", error.what());
    return 1;
  }
  return 0;
}
