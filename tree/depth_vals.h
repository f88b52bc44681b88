// The three level counters of one step of a branching structure, kept on
// the explicit stack that stands in for recursion.
#pragma once

class depthVals {
 public:
  depthVals(int depth, int depth1, int depth2) : depth(depth), depth1(depth1), depth2(depth2) {}

  int getDepth() const { return depth; }
  int getDepth1() const { return depth1; }
  int getDepth2() const { return depth2; }

 private:
  int depth;
  int depth1;
  int depth2;
};
