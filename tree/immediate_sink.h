// Where the tree walk's matrix steps, segments and leaves go in the literal
// drawing: straight to GL, call by call, on GL's own model-view stack; the
// reference the batches are held to. BatchSink (batch_sink.h) is its sibling
// and offers the same operations. Window thread, with the GL context current.
#pragma once

class Leaf;

class ImmediateSink {
 public:
  // swingSteps: how far each leaf drawn swings on (Leaf::move).
  explicit ImmediateSink(int swingSteps = 1) : swingSteps_(swingSteps) {}

  void push();
  void pop();
  void translate(float x, float y, float z);
  void scale(float s);
  // Degrees about the axis (x, y, z).
  void rotate(float angle, float x, float y, float z);
  // A brown GLU cylinder of the given height standing on +y, from
  // kFullSegment below the current origin; the matrix is left as it was.
  // Without a quadric it writes `failure` and ends the program.
  void segment(double height, const char* failure);
  // The leaf for growth fraction g at the current matrix.
  void leaf(Leaf& leaf, float g);

 private:
  int swingSteps_;
};
