/*
 * Does GL's matrix arithmetic in single precision on the CPU. The free functions build
 * single-operation matrices, and the stack's steps change its top in place, with the same result
 * as multiplying such a matrix on the right. The newest step therefore acts first on a vertex.
 */
#include "tree/matrix_stack.h"

#include <cmath>

Mat4 Mat4::identity() { return Mat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

Mat4 Mat4::operator*(const Mat4& b) const {
  Mat4 r;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      // Element (row, k) lies at k * 4 + row, column by column. Summing in a float keeps the
      // rounding in single precision.
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * b.m[col * 4 + k];
      r.m[col * 4 + row] = sum;
    }
  return r;
}

void Mat4::apply(float x, float y, float z, float out[3]) const {
  for (int row = 0; row < 3; ++row)
    out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
}

Mat4 translation(float x, float y, float z) {
  Mat4 t = Mat4::identity();
  t.m[12] = x;
  t.m[13] = y;
  t.m[14] = z;
  return t;
}

Mat4 scaling(float x, float y, float z) {
  Mat4 s = Mat4::identity();
  s.m[0] = x;
  s.m[5] = y;
  s.m[10] = z;
  return s;
}

// The rotation of glRotate: sine and cosine of the angle taken in double
// and stored as float, the axis normalised.
Mat4 rotation(float angle, float x, float y, float z) {
  const double rad = static_cast<double>(angle) * M_PI / 180.0;
  const float s = static_cast<float>(std::sin(rad));
  const float c = static_cast<float>(std::cos(rad));
  const float len = std::sqrt(x * x + y * y + z * z);
  // An axis of zero length has no direction; returning here avoids dividing by zero.
  if (len == 0.0f) return Mat4::identity();
  x /= len;
  y /= len;
  z /= len;
  const float d = 1.0f - c;
  // Each line is one column. For 270 degrees about x, s is -1 and c about 0, so the third column
  // is about (0, 1, 0): z turns onto +y.
  return Mat4{{x * x * d + c, y * x * d + z * s, x * z * d - y * s, 0,
               x * y * d - z * s, y * y * d + c, y * z * d + x * s, 0,
               x * z * d + y * s, y * z * d - x * s, z * z * d + c, 0,
               0, 0, 0, 1}};
}

void MatrixStack::translate(float x, float y, float z) {
  // Only the last column changes, as in GL's own translate.
  Mat4& t = stack_.back();
  // The first three columns are read but not written, so updating in place is sound.
  for (int row = 0; row < 4; ++row)
    t.m[12 + row] = t.m[row] * x + t.m[4 + row] * y + t.m[8 + row] * z + t.m[12 + row];
}

void MatrixStack::scale(float x, float y, float z) {
  Mat4& t = stack_.back();
  for (int row = 0; row < 4; ++row) {
    t.m[row] *= x;
    t.m[4 + row] *= y;
    t.m[8 + row] *= z;
  }
}

void MatrixStack::rotate(float angle, float x, float y, float z) {
  stack_.back() = stack_.back() * rotation(angle, x, y, z);
}
