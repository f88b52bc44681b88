// One leaf of a tree: grows to full size with the tree's growth fraction,
// then swings back and forth about its stem, a small step each time it is
// drawn. A draw may take several steps at once: a caller that steps time by
// hand takes one for each 1/60 s since its last frame.
#pragma once

struct Mat4;
struct Batch;

class Leaf {
 public:
  Leaf();

  // Takes two of the scene's random numbers (core/scene_random.h): the
  // swing direction, then the yaw.
  void init();
  // Draws the leaf for growth fraction g at the current matrix, then
  // advances the swing by swingSteps steps (none when below 1).
  void move(float g, int swingSteps = 1);
  // The leaf's geometry at the current matrix.
  void draw();
  // What move draws, appended to a batch as triangles placed by the stem's
  // frame instead of drawn; advances the swing alike. Without ribs, the
  // blade alone.
  void moveInto(float g, const Mat4& stem, Batch& out, int swingSteps = 1, bool ribs = true);
  bool isDone() const { return done; }

  float getSwingAngle() const { return swingAngle; }
  bool isSwingUp() const { return swingUp; }
  float getYaw() const { return yaw; }

 private:
  void advanceSwing(int steps);

  bool done;
  bool swingUp;
  float swingAngle;  // degrees about the stem, within -60.001 and 60.001
  float yaw;         // fixed turn about the stem, whole degrees 0..359
};
