// A point or direction of three single-precision floats, built whole.
#pragma once

class pt3d {
 public:
  pt3d() = default;
  pt3d(float x, float y, float z) : x_(x), y_(y), z_(z) {}
  float getX() const { return x_; }
  float getY() const { return y_; }
  float getZ() const { return z_; }

 private:
  float x_ = 0.0f;
  float y_ = 0.0f;
  float z_ = 0.0f;
};
