/*
 * Drives a Synthetizer tick by tick and checks its note envelope, grain layer, cut fade, command
 * rings and how it ends the process over a sound file it cannot use. Control calls such as noteOn
 * and updateGrani leave a command waiting for the next tick, so the tests tick before they look at
 * the result. The voice opens its sound files by relative name when it is built, so a SoundDir has
 * to be the working directory first. The grain layer also draws on rand(), seeded just before
 * updateGrani where the draw matters. Unusable files are tried in a child process, because the
 * voice exits.
 */
#include "tests/support/exit_on_failure.h"
#include "sound/synthetizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <stk/ADSR.h>

#include "tests/sound/sound_dir.h"
#include "tests/sound/synth_test_util.h"

namespace {

constexpr double kRate = 44100.0;

class SynthetizerTest : public ::testing::Test {
 protected:
  SoundDir sounds;
  std::unique_ptr<Synthetizer> voice = std::make_unique<Synthetizer>();

  std::vector<double> render(int n) {
    std::vector<double> out(n);
    for (double& x : out) x = voice->tick();
    return out;
  }
  void tickUntilSustain() {
    // Bounded to one second, so an envelope that never settles fails the check below and does not
    // hang the test.
    for (int i = 0; i < 44100 && voice->noteEnvelopeState() != stk::ADSR::SUSTAIN; ++i) voice->tick();
    ASSERT_EQ(voice->noteEnvelopeState(), stk::ADSR::SUSTAIN);
  }
};

TEST_F(SynthetizerTest, NeverPlayedIsExactlySilentWhateverTheGrainLayerDoes) {
  seedNextGrainDraw(true);
  voice->updateGrani(0);
  bool grainsPlayed = false;
  for (int i = 0; i < 3 * 44100; ++i) {
    ASSERT_EQ(voice->tick(), 0.0) << "at tick " << i;
    // Shows that the granulator really ran, so the zeros come from the closed note envelope and
    // not from an idle grain layer.
    grainsPlayed = grainsPlayed || voice->granulatorLastOut(0) != 0.0;
  }
  EXPECT_NEAR(voice->grainEnvelopeLevel(), 0.6, 1e-12);
  EXPECT_TRUE(grainsPlayed);
}

TEST_F(SynthetizerTest, NoteOffWithoutANoteStaysSilent) {
  voice->noteOff();
  for (int i = 0; i < 44100; ++i) ASSERT_EQ(voice->tick(), 0.0) << "at tick " << i;
}

TEST_F(SynthetizerTest, NoteOnTunesTheThreeOscillatorsFromTheNote) {
  voice->noteOn(440.0f, 0.5f);
  voice->tick();
  EXPECT_EQ(voice->sineFrequency(), 440.0);
  // Two octaves down is 440 / 4 and one is 440 / 2; both are exact in binary, so the comparison
  // can be exact.
  EXPECT_EQ(voice->subSineFrequency(), 110.0);
  EXPECT_EQ(voice->sawFrequency(), 220.0);
  EXPECT_EQ(voice->noteAmplitude(), 0.5);
  EXPECT_EQ(voice->noteEnvelopeState(), stk::ADSR::ATTACK);
}

TEST_F(SynthetizerTest, NoteSoundsAtItsFrequencyAndTheTwoLowerOctaves) {
  voice->noteOn(440.0f, 0.5f);
  render(10000);  // past attack and decay
  // One second of samples gives each whole-hertz frequency a whole number of cycles, so the tones
  // leak little into 330, 660 and 880. A steady sine of amplitude A measures A * A / 4, so the
  // floor of 1e-4 stands for an amplitude of 0.02.
  const std::vector<double> held = render(44100);
  const double quiet = std::max(powerAt(held, 330.0, kRate), powerAt(held, 660.0, kRate));
  for (double f : {440.0, 110.0, 220.0}) {
    EXPECT_GT(powerAt(held, f, kRate), 100.0 * quiet) << f << " Hz";
    EXPECT_GT(powerAt(held, f, kRate), 1e-4) << f << " Hz";
  }
  EXPECT_LT(powerAt(held, 880.0, kRate), powerAt(held, 440.0, kRate) / 100.0)
      << "the sawtooth keeps a single harmonic";
}

TEST_F(SynthetizerTest, CommandsBetweenTwoTicksKeepTheirOrder) {
  voice->noteOn(440.0f, 0.5f);
  voice->noteOff();
  voice->tick();
  // Asks only that the envelope is not in its attack, since a release from a level near zero may
  // already have run out.
  EXPECT_NE(voice->noteEnvelopeState(), stk::ADSR::ATTACK);

  voice->noteOff();
  voice->noteOn(330.0f, 0.5f);
  voice->tick();
  EXPECT_EQ(voice->noteEnvelopeState(), stk::ADSR::ATTACK);
  EXPECT_EQ(voice->sineFrequency(), 330.0);
}

TEST_F(SynthetizerTest, SecondNoteOnWithoutNoteOffKeepsTheLevelAboveZero) {
  voice->noteOn(440.0f, 0.5f);
  tickUntilSustain();
  EXPECT_NEAR(voice->noteEnvelopeLevel(), 0.9, 1e-12);
  voice->noteOn(660.0f, 0.2f);
  double lowest = 1.0;
  for (int i = 0; i < 40000; ++i) {
    voice->tick();
    lowest = std::min(lowest, voice->noteEnvelopeLevel());
  }
  EXPECT_GT(lowest, 0.0);
  EXPECT_EQ(voice->sineFrequency(), 660.0);
  EXPECT_NEAR(voice->noteEnvelopeLevel(), 0.9, 1e-12) << "every held note settles at 0.9";
}

TEST_F(SynthetizerTest, ReleaseFromSustainReachesZeroInATenthOfASecond) {
  voice->noteOn(440.0f, 0.5f);
  tickUntilSustain();
  voice->noteOff();
  int ticks = 0;
  while (voice->noteEnvelopeLevel() > 0.0 && ticks < 10000) {
    voice->tick();
    ++ticks;
  }
  EXPECT_NEAR(ticks, 4410, 1);
  EXPECT_EQ(voice->noteEnvelopeState(), stk::ADSR::IDLE);
}

// A cut is silence within its fade, the reverb's tail included, where a
// release leaves a tail of seconds; and the fade moves the output no faster
// than the held note does, so it does not click.
TEST_F(SynthetizerTest, CutSilencesTheNoteAndItsTailWithinTheFadeWithoutAJump) {
  const int fade = static_cast<int>(std::ceil(Synthetizer::kCutTime * kRate));
  Synthetizer released;
  for (Synthetizer* v : {voice.get(), &released}) v->noteOn(440.0f, 0.5f);
  double heldStep = 0.0, last = 0.0;
  for (int i = 0; i < 44100; ++i) {
    const double x = voice->tick();
    released.tick();
    // The first 20000 ticks are left out so that heldStep is measured on the sustained note and
    // not on its attack.
    if (i > 20000) heldStep = std::max(heldStep, std::fabs(x - last));
    last = x;
  }
  voice->cut();
  released.noteOff();
  double cutStep = 0.0;
  for (int i = 0; i <= fade; ++i) {
    const double x = voice->tick();
    // At first last still holds the final held sample, so a jump at the cut itself counts too.
    cutStep = std::max(cutStep, std::fabs(x - last));
    last = x;
  }
  EXPECT_TRUE(voice->isCut());
  EXPECT_LE(cutStep, heldStep);
  double tail = 0.0;
  for (int i = 0; i < 44100; ++i) {
    ASSERT_EQ(voice->tick(), 0.0) << "at tick " << i << " after the fade";
    tail = std::max(tail, std::fabs(released.tick()));
  }
  EXPECT_GT(tail, 1e-3) << "a release leaves the reverb's tail";
  EXPECT_FALSE(voice->isCut()) << "the output is back to its gain";
  EXPECT_EQ(voice->noteEnvelopeState(), stk::ADSR::IDLE);
}

// After a cut, and with a note that comes during one, a note sounds and
// ends as any note does.
TEST_F(SynthetizerTest, ANoteAfterACutSoundsAndReleasesAsAnyNote) {
  for (bool during : {false, true}) {
    SCOPED_TRACE(during ? "a note during the fade" : "a note after the fade");
    voice->noteOn(330.0f, 0.5f);
    render(20000);
    voice->cut();
    if (!during) render(1000);
    // In the second pass no tick comes between the cut and this note, so one tick takes both
    // commands in, in that order.
    voice->noteOn(440.0f, 0.5f);
    tickUntilSustain();
    EXPECT_FALSE(voice->isCut());
    EXPECT_NEAR(voice->noteEnvelopeLevel(), 0.9, 1e-12);
    const std::vector<double> held = render(4410);
    EXPECT_GT(powerAt(held, 440.0, kRate), 1e-4);
    voice->noteOff();
    int ticks = 0;
    while (voice->noteEnvelopeLevel() > 0.0 && ticks < 10000) {
      voice->tick();
      ++ticks;
    }
    EXPECT_NEAR(ticks, Synthetizer::kReleaseTime * kRate, 1);
  }
}

TEST_F(SynthetizerTest, UpdateGraniSelectsTheTypesGranulatorEvenWhenTheDrawReleases) {
  // This draw releases the grain envelope; the choice of type and the granulator's progress must
  // not depend on it.
  seedNextGrainDraw(false);
  voice->updateGrani(2);
  bool whinePlayed = false;
  for (int i = 0; i < 44100; ++i) {
    voice->tick();
    whinePlayed = whinePlayed || voice->granulatorLastOut(2) != 0.0;
    ASSERT_EQ(voice->granulatorLastOut(0), 0.0) << "fill.wav is not advanced";
    ASSERT_EQ(voice->granulatorLastOut(1), 0.0) << "clockwork.wav is not advanced";
  }
  EXPECT_EQ(voice->currentType(), 2);
  EXPECT_TRUE(whinePlayed);
  EXPECT_NE(voice->grainEnvelopeState(), stk::ADSR::ATTACK);
}

TEST_F(SynthetizerTest, GrainLevelFollowsTheTreeType) {
  const struct {
    int type;
    double level;
  } cases[] = {{0, 0.6}, {1, 0.04}, {2, 0.04}};
  for (const auto& c : cases) {
    // Seeded again for each type, as every updateGrani draws anew. The same voice goes through all
    // the types, so the step from 0.6 to 0.04 also checks that the level comes down.
    seedNextGrainDraw(true);
    voice->updateGrani(c.type);
    for (int i = 0; i < 20000; ++i) voice->tick();
    EXPECT_EQ(voice->currentType(), c.type);
    EXPECT_NEAR(voice->grainEnvelopeLevel(), c.level, 1e-12) << "type " << c.type;
  }
}

TEST_F(SynthetizerTest, GrainLayerIsHeardThroughTheNoteEnvelope) {
  Synthetizer tonalOnly;
  voice->noteOn(440.0f, 0.5f);
  tonalOnly.noteOn(440.0f, 0.5f);
  seedNextGrainDraw(true);
  voice->updateGrani(0);
  double largestDifference = 0.0;
  for (int i = 0; i < 44100; ++i) {
    // Both voices get the same note and the same number of ticks; only the updateGrani call
    // differs, so a difference is the grain layer's.
    largestDifference = std::max(largestDifference, std::fabs(voice->tick() - tonalOnly.tick()));
  }
  EXPECT_GT(largestDifference, 1e-3);
}

// A System Reset repeated in one burst cuts each voice once: the ring keeps
// room for the note that follows.
TEST_F(SynthetizerTest, CutsInARowTakeOneCommand) {
  voice->noteOn(330.0f, 0.5f);
  // Twice as many cuts as the ring has places: if each took one, the note after them would be
  // refused and the sine would stay at 330 Hz.
  for (unsigned int i = 0; i < 2 * Synthetizer::kRingSize; ++i) voice->cut();
  voice->noteOn(440.0f, 0.5f);
  voice->tick();
  EXPECT_EQ(voice->sineFrequency(), 440.0);
  EXPECT_EQ(voice->noteEnvelopeState(), stk::ADSR::ATTACK);
  EXPECT_TRUE(voice->isCut());
}

TEST_F(SynthetizerTest, AFullRingRefusesTheNewCommands) {
  // The ring takes exactly kRingSize commands, so the last six notes are refused and the newest
  // one kept is number kRingSize; overwriting the oldest would give 100 * (kRingSize + 6).
  for (unsigned int i = 1; i <= Synthetizer::kRingSize + 6; ++i) voice->noteOn(100.0f * i, 0.5f);
  voice->tick();
  EXPECT_EQ(voice->sineFrequency(), 100.0 * Synthetizer::kRingSize);
  voice->noteOn(50.0f, 0.5f);
  voice->tick();
  EXPECT_EQ(voice->sineFrequency(), 50.0) << "room again once drained";
}

// Control calls from two threads while a third ticks: the sanitizer builds
// check the hand-over. Commands that find a ring full are dropped, so only
// the calls made after the producers are done have a known outcome.
TEST_F(SynthetizerTest, ControlCallsFromOtherThreadsWhileTicking) {
  // Tells the ticking loop when to end; a join in its place would block the thread that has to
  // tick.
  std::atomic<int> producersDone{0};
  std::thread midi([&] {
    for (int i = 0; i < 2000; ++i) {
      voice->noteOn(200.0f + i % 50, 0.5f);
      voice->noteOff();
    }
    producersDone.fetch_add(1);
  });
  std::thread growth([&] {
    for (int i = 0; i < 2000; ++i) voice->updateGrani(i % 3);
    producersDone.fetch_add(1);
  });
  bool finite = true;
  while (producersDone.load() < 2) finite = finite && std::isfinite(voice->tick());
  midi.join();
  growth.join();
  EXPECT_TRUE(finite);

  voice->tick();  // takes in whatever the producers left waiting
  // Where their notes left the envelope depends on how the threads met, and
  // from above the attack target a new note leaves its attack in one sample:
  // once a release has run out, the next note's start is known.
  voice->noteOff();
  for (int i = 0; i < 44100 && voice->noteEnvelopeState() != stk::ADSR::IDLE; ++i) voice->tick();
  ASSERT_EQ(voice->noteEnvelopeState(), stk::ADSR::IDLE);
  // 523 lies outside the 200 to 249 the producers used, so it cannot be a leftover of theirs.
  voice->noteOn(523.0f, 0.5f);
  voice->updateGrani(1);
  voice->tick();
  EXPECT_EQ(voice->sineFrequency(), 523.0);
  EXPECT_EQ(voice->currentType(), 1);
  EXPECT_EQ(voice->noteEnvelopeState(), stk::ADSR::ATTACK);
}

// Granulators built where the heap held large numbers must still start their
// grains inside the file (a stale grain pointer never wraps back into it).
TEST(SynthetizerHeap, GrainsStartInTheFileWhateverTheHeapHeldBefore) {
  SoundDir sounds;
  for (int round = 0; round < 3; ++round) {
    // Blocks of a granulator's exact size are filled with 0x7f and then freed together, so that
    // the allocator is likely to hand them out again, still dirty, to the voice built next.
    std::vector<void*> dirty;
    for (int i = 0; i < 8; ++i) {
      dirty.push_back(::operator new(sizeof(stk::Granulate)));
      std::memset(dirty.back(), 0x7f, sizeof(stk::Granulate));
    }
    for (void* p : dirty) ::operator delete(p);
    Synthetizer voice;
    seedNextGrainDraw(true);
    voice.updateGrani(round);
    bool played = false;
    for (int i = 0; i < 44100; ++i) {
      voice.tick();
      // The files hold a constant level above zero, so a whole second of zeros means that no grain
      // read inside the file.
      played = played || voice.granulatorLastOut(round) != 0.0;
    }
    EXPECT_TRUE(played) << "round " << round;
  }
}

struct MissingFileCase {
  std::vector<SoundFile> present;
  const char* expectedMessage;  // the whole of standard error
};

TEST(SynthetizerFiles, TheFirstUnreadableFileEndsTheProcessWithTheLibrarysMessage) {
  const std::vector<SoundFile>& all = allSoundFiles();
  // Each case has one file more than the one before, so the pattern names the first file missing
  // in the order fill, clockwork, whine. The patterns are anchored at both ends and allow one line
  // of text, so a second message would fail them.
  const MissingFileCase cases[] = {
      {{}, "^\\s*[^\n]*\\(\\./fill\\.wav\\)[^\n]*\\s*$"},
      {{all[0]}, "^\\s*[^\n]*\\(\\./clockwork\\.wav\\)[^\n]*\\s*$"},
      {{all[0], all[1]}, "^\\s*[^\n]*\\(\\./whine\\.wav\\)[^\n]*\\s*$"},
  };
  for (const MissingFileCase& c : cases) {
    SoundDir dir(c.present);
    EXPECT_EXIT(startLikeThePiece([] { Synthetizer voice; }), ::testing::ExitedWithCode(1), c.expectedMessage)
        << c.present.size() << " files present";
  }
}

TEST(SynthetizerFiles, AFileThatIsNoSoundEndsTheProcess) {
  SoundDir dir(allSoundFiles());
  std::FILE* f = std::fopen("clockwork.wav", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a sound\n", f);
  std::fclose(f);
  EXPECT_EXIT(startLikeThePiece([] { Synthetizer voice; }), ::testing::ExitedWithCode(1), "clockwork\\.wav");
}

// A WAV whose sample data claims four gigabytes: the library would try to
// allocate it and write through the failed allocation.
TEST(SynthetizerFiles, AChunkPastTheFilesEndEndsWithOneLine) {
  SoundDir dir(allSoundFiles());
  std::FILE* f = std::fopen("whine.wav", "r+b");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes(4096);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  for (std::size_t i = 12; i + 8 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], "data", 4) == 0) {
      // The size field follows the four letters; a stream open for update also needs this seek
      // between a read and a write.
      std::fseek(f, static_cast<long>(i + 4), SEEK_SET);
      // Little-endian 0xfffffff0, or 4294967280 bytes, in a file of some 44 KB.
      const unsigned char huge[4] = {0xf0, 0xff, 0xff, 0xff};
      std::fwrite(huge, 1, 4, f);
      break;
    }
  }
  std::fclose(f);
  EXPECT_EXIT(startLikeThePiece([] { Synthetizer voice; }), ::testing::ExitedWithCode(1),
              "Damaged sound file: \\./whine\\.wav");
}

}  // namespace
