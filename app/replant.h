// Planting the forest anew, for a piece left running all day (--replant).
//
// SECONDS after the last tree is finished, the old forest withers: the
// trees go back the way they grew, every finished tree drawn with at most
// one level fewer each kLevelSeconds, from the tallest trees' ten levels
// (the six-level type shrinks once the count reaches it) down to none.
// Then the row is planted anew in place: each tree takes a new type and
// new leaves from rand(), and a new offset in the row; tree 0 grows from
// nothing as the notes come, the growth counters are back at 0 and the eye
// at its start-up point. One line on standard error at each replanting.
//
// Window thread only: the frame tends it before it draws the row. The
// other threads never see a tree go away: the trees stay the same objects,
// and the growth thread reads only two atomics of theirs (the growth and
// the type). currTree, from which it takes the tree that grows, is set back
// to 0 last, after the new types are in place. The camera thread moves the
// eye only during a glide, so the withering starts once the last glide is
// over and the eye is set back while none can run.
#pragma once

class Replanting {
 public:
  static constexpr double kLevelSeconds = 0.3;
  // A finished tree's most levels while nothing withers.
  static constexpr int kNoLimit = 1 << 30;

  // `delay` in seconds; negative: never replant.
  explicit Replanting(double delay) : delay(delay) {}

  // Moves the replanting on to `now` (seconds of the piece's clock) and
  // returns the most levels a finished tree is drawn with in this frame.
  // Plants the row anew when the withering is over.
  int tend(double now);
  int replants() const { return count; }

 private:
  enum class Phase { growing, standing, withering };
  double delay;
  Phase phase = Phase::growing;
  double since = 0.0;  // when the phase began
  int count = 0;
};

// The piece's own replanting, `seconds` after the last tree is finished;
// set by main from --replant before the main loop.
void replantAfter(double seconds);
// The frame's call: the piece's replanting tended on the piece's clock;
// kNoLimit when none was asked for.
int tendForest();

// The last step of a replanting: the row planted anew in place, the growth
// counters and the eye set back, and the line that says so.
void plantAnew(int replantNumber);
