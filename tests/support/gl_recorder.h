// A stand-in for libGL, libGLU and libglut that records what drawing code
// asks of them. Tests link it in place of the real libraries, so drawing
// runs without a display and its calls, matrices and vertices can be read
// back here.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace glrec {

struct Call {
  std::string name;
  std::vector<double> args;  // numeric arguments in order; pointers left out
};

struct Vec3 {
  double x, y, z;
};

struct Colour {
  double r, g, b, a;
};

// One glVertex, as it lands in eye space: transformed by the model-view
// matrix current at the call, with the colour and texture coordinate current
// then, and the mode of the glBegin it belongs to.
struct Vertex {
  Vec3 pos;
  Colour colour;
  double s, t;
  unsigned primitive;
};

// One gluCylinder: the centres of its two ends in eye space (its axis runs
// along the local z axis of the model-view frame).
struct Cylinder {
  Vec3 base, top;
  double baseRadius, topRadius, height;
};

// Column-major, as GL keeps it.
using Matrix = std::array<double, 16>;

struct Callbacks {
  void (*display)() = nullptr;
  void (*idle)() = nullptr;
  void (*reshape)(int, int) = nullptr;
  void (*keyboard)(unsigned char, int, int) = nullptr;
  void (*special)(int, int, int) = nullptr;
};

// Back to a fresh context: no calls, identity matrices, stacks at depth 1,
// white colour, quadrics available, no callbacks.
void reset();

const std::vector<Call>& calls();
int count(const std::string& name);
// The calls named so, in order.
std::vector<Call> callsNamed(const std::string& name);

// Stack depths as GL counts them: 1 when nothing is pushed.
int modelviewDepth();
int projectionDepth();
int textureDepth();
// Deepest model-view stack seen since reset.
int maxModelviewDepth();
// A pop at depth 1 (GL ignores it and raises an error); sticky until reset.
bool stackUnderflow();
// A push beyond the stack's limit (32 model-view, 32 projection, 10 texture).
bool stackOverflow();

const Matrix& modelview();
const Matrix& projection();
const Matrix& texture();
// A point of the current model-view frame, in eye space.
Vec3 transform(double x, double y, double z);

const std::vector<Vertex>& vertices();
Colour currentColour();
const std::vector<Cylinder>& cylinders();

// While set, gluNewQuadric returns a null pointer, as it does out of memory.
void failQuadrics(bool fail);
// Quadrics made and not yet deleted.
int liveQuadrics();

const Callbacks& callbacks();

// Where the batched drawing finds the eye in the frame of its draws
// (eyeInModelFrame), placed by a test; null, the reset's, for an eye the
// recorder cannot say, as it keeps no inverse.
void placeEye(const Vec3* eye);
const Vec3* placedEye();

// For stand-ins of the program's own GL seams: a call, and a vertex given
// in the current model-view frame with its own colour.
void recordCall(const char* name, std::initializer_list<double> args);
void recordVertex(double x, double y, double z, Colour colour, unsigned primitive);

}  // namespace glrec
