// A model-view matrix stack kept on the CPU, with GL's own rules: every
// operation multiplies the top on the right, in single precision, so a
// walk that steps this stack puts its vertices where GL's stack would.
#pragma once

#include <vector>

struct Mat4 {
  float m[16];  // column-major, as GL keeps it

  static Mat4 identity();
  Mat4 operator*(const Mat4& b) const;
  // The point (x, y, z, 1) through this matrix; affine, so w stays 1.
  void apply(float x, float y, float z, float out[3]) const;
};

class MatrixStack {
 public:
  MatrixStack() : stack_{Mat4::identity()} {}

  void reset() { stack_.assign(1, Mat4::identity()); }
  void push() { stack_.push_back(stack_.back()); }
  // A pop at the bottom leaves the stack as it is, as GL does.
  void pop() {
    if (stack_.size() > 1) stack_.pop_back();
  }
  const Mat4& top() const { return stack_.back(); }
  std::size_t depth() const { return stack_.size(); }

  void translate(float x, float y, float z);
  void scale(float x, float y, float z);
  // Degrees about the axis (x, y, z).
  void rotate(float angle, float x, float y, float z);

 private:
  std::vector<Mat4> stack_;
};

// The matrices of single operations, as GL builds them.
Mat4 translation(float x, float y, float z);
Mat4 scaling(float x, float y, float z);
Mat4 rotation(float angle, float x, float y, float z);
