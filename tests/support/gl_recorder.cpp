/*
 * Stands in for the GL, GLU and GLUT libraries in tests: each function here logs its name and
 * numeric arguments, and nothing is drawn. The functions share one static state, which also runs
 * the three matrix stacks, so a vertex or cylinder is stored where the model-view placed it at the
 * moment of the call. Tests run drawing code, then read the log, the geometry, the stack flags and
 * the registered callbacks through the glrec accessors. That state outlives a test, so reset() has
 * to come between tests that must not see each other's calls.
 */
#include "tests/support/gl_recorder.h"

// The real headers declare every function below with C linkage; defining
// them inside extern "C" makes the compiler check each prototype against
// them.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

// Opaque in glu.h; ours only remembers its draw style.
struct GLUquadric {
  GLenum drawStyle;
};

namespace glrec {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Symmetric, so it reads the same by rows or by columns; the other matrices here are listed column
// by column, with a translation in elements 12 to 14.
Matrix identity() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// a * b, both column-major.
Matrix multiply(const Matrix& a, const Matrix& b) {
  // The product is built in a matrix of its own and returned by value, which lets apply() assign
  // the result to the same matrix it passed as `a`.
  Matrix r{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = sum;
    }
  return r;
}

// Holds at least one matrix at all times, since top() on an empty vector would be undefined. The
// limit counts that first entry too: with 32, 31 pushes succeed and the next one is an overflow.
struct Stack {
  std::vector<Matrix> entries{identity()};
  size_t limit;
  Matrix& top() { return entries.back(); }
};

// Everything a test can observe. The member initialisers are the starting values reset() returns
// to, so a new member needs one here to be cleared between tests.
struct State {
  std::vector<Call> calls;
  Stack modelview{{identity()}, 32};
  Stack projection{{identity()}, 32};
  Stack texture{{identity()}, 10};
  GLenum mode = GL_MODELVIEW;
  // Starts at 1 because the untouched stack already holds its identity, in step with
  // modelviewDepth().
  int maxModelview = 1;
  bool underflow = false;
  bool overflow = false;
  Colour colour{1, 1, 1, 1};
  double s = 0, t = 0;
  unsigned primitive = 0;
  std::vector<Vertex> vertices;
  std::vector<Cylinder> cylinders;
  bool failQuadrics = false;
  int liveQuadrics = 0;
  // Texture names count up from 1, as GL keeps 0 for the default texture.
  GLuint nextTexture = 1;
  Callbacks callbacks;
  bool eyePlaced = false;
  Vec3 eye{0, 0, 0};
};

// Built on first use, so it is ready even for a call made while other files' statics are being
// initialised.
State& state() {
  static State s;
  return s;
}

// Arguments are widened to double. A GLfloat keeps its float rounding, so 0.1f is logged as about
// 0.1000000015 and does not equal the double 0.1.
void record(const char* name, std::initializer_list<double> args = {}) {
  state().calls.push_back(Call{name, std::vector<double>(args)});
}

// The stack that matrix calls act on, picked by the last glMatrixMode. A mode other than
// projection or texture falls through to the model-view.
Stack& current() {
  State& st = state();
  switch (st.mode) {
    case GL_PROJECTION: return st.projection;
    case GL_TEXTURE: return st.texture;
    default: return st.modelview;
  }
}

// Multiplies on the right, as GL does, so the transform given last acts on a vertex first:
// translate then scale by 2 sends x = 1 to 2 plus the translation.
void apply(const Matrix& m) {
  Matrix& top = current().top();
  top = multiply(top, m);
}

// A zero vector comes back unchanged instead of being divided by zero; glRotatef relies on this to
// recognise an axis without direction.
Vec3 normalised(Vec3 v) {
  double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len == 0) return v;
  return {v.x / len, v.y / len, v.z / len};
}

Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The position is transformed here and now, so later matrix calls leave stored vertices alone.
// Colour, texture coordinates and primitive are whatever was set last.
void addVertex(double x, double y, double z) {
  State& st = state();
  st.vertices.push_back(Vertex{transform(x, y, z), st.colour, st.s, st.t, st.primitive});
}

}  // namespace

// Assigns into the same static object, so a reference from calls() or vertices() still refers to
// the live list, now empty. Texture names start again from 1, and the callbacks and the placed eye
// are forgotten.
void reset() { state() = State{}; }

// Copies the point, so the caller's need not outlive the call; null takes the eye away again.
void placeEye(const Vec3* eye) {
  state().eyePlaced = eye != nullptr;
  if (eye != nullptr) state().eye = *eye;
}

// Null means no eye was placed. Otherwise the pointer leads into the shared state, and a later
// placeEye() or reset() changes what it shows.
const Vec3* placedEye() { return state().eyePlaced ? &state().eye : nullptr; }

const std::vector<Call>& calls() { return state().calls; }

int count(const std::string& name) {
  const auto& all = state().calls;
  return static_cast<int>(
      std::count_if(all.begin(), all.end(), [&](const Call& c) { return c.name == name; }));
}

// Returns copies, which stay as they are through later calls and a reset(), unlike the reference
// from calls().
std::vector<Call> callsNamed(const std::string& name) {
  std::vector<Call> out;
  for (const Call& c : state().calls)
    if (c.name == name) out.push_back(c);
  return out;
}

int modelviewDepth() { return static_cast<int>(state().modelview.entries.size()); }
int projectionDepth() { return static_cast<int>(state().projection.entries.size()); }
int textureDepth() { return static_cast<int>(state().texture.entries.size()); }
int maxModelviewDepth() { return state().maxModelview; }
bool stackUnderflow() { return state().underflow; }
bool stackOverflow() { return state().overflow; }

const Matrix& modelview() { return state().modelview.entries.back(); }
const Matrix& projection() { return state().projection.entries.back(); }
const Matrix& texture() { return state().texture.entries.back(); }

// Goes through the model-view whatever the matrix mode, and never through the projection, so
// results are in eye space. After a translation by (0, 0, -5), the point (1, 2, 3) gives (1, 2,
// -2).
Vec3 transform(double x, double y, double z) {
  const Matrix& m = modelview();
  double w = m[3] * x + m[7] * y + m[11] * z + m[15];
  // Keeps the division below finite for a point whose w is zero.
  if (w == 0) w = 1;
  return {(m[0] * x + m[4] * y + m[8] * z + m[12]) / w,
          (m[1] * x + m[5] * y + m[9] * z + m[13]) / w,
          (m[2] * x + m[6] * y + m[10] * z + m[14]) / w};
}

const std::vector<Vertex>& vertices() { return state().vertices; }
Colour currentColour() { return state().colour; }
const std::vector<Cylinder>& cylinders() { return state().cylinders; }

// While set, gluNewQuadric returns null, which lets a test take the caller's failure path.
void failQuadrics(bool fail) { state().failQuadrics = fail; }
// Quadrics made less quadrics deleted: a test expects 0 once the code under test has released its
// own.
int liveQuadrics() { return state().liveQuadrics; }

const Callbacks& callbacks() { return state().callbacks; }

void recordCall(const char* name, std::initializer_list<double> args) { record(name, args); }

void recordVertex(double x, double y, double z, Colour colour, unsigned primitive) {
  State& st = state();
  st.vertices.push_back(Vertex{transform(x, y, z), colour, st.s, st.t, primitive});
}

}  // namespace glrec

using glrec::apply;
using glrec::Matrix;
using glrec::record;
using glrec::state;

extern "C" {

// ---- GL: primitives and attributes ----

void GLAPIENTRY glBegin(GLenum mode) {
  record("glBegin", {double(mode)});
  state().primitive = mode;
}

void GLAPIENTRY glEnd(void) { record("glEnd"); }

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  record("glVertex3f", {x, y, z});
  glrec::addVertex(x, y, z);
}

void GLAPIENTRY glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  record("glVertex3d", {x, y, z});
  glrec::addVertex(x, y, z);
}

void GLAPIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  record("glColor3f", {r, g, b});
  // Alpha goes back to 1, so one left by an earlier glColor4f does not carry over.
  state().colour = {r, g, b, 1.0};
}

void GLAPIENTRY glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  record("glColor4f", {r, g, b, a});
  state().colour = {r, g, b, a};
}

void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t) {
  record("glTexCoord2f", {s, t});
  state().s = s;
  state().t = t;
}

// ---- GL: matrices ----

void GLAPIENTRY glMatrixMode(GLenum mode) {
  record("glMatrixMode", {double(mode)});
  state().mode = mode;
}

void GLAPIENTRY glPushMatrix(void) {
  record("glPushMatrix");
  glrec::Stack& s = glrec::current();
  // A push on a full stack is still logged but changes only the flag, so the depth stays at the
  // limit.
  if (s.entries.size() >= s.limit) {
    state().overflow = true;
    return;
  }
  // Passing an element of the vector to its own push_back is allowed, even when the storage has to
  // grow.
  s.entries.push_back(s.top());
  if (state().mode == GL_MODELVIEW)
    state().maxModelview = std::max(state().maxModelview, static_cast<int>(s.entries.size()));
}

void GLAPIENTRY glPopMatrix(void) {
  record("glPopMatrix");
  glrec::Stack& s = glrec::current();
  // The last matrix is never popped, so top() stays valid after an unmatched pop; the flag tells
  // the test of it.
  if (s.entries.size() <= 1) {
    state().underflow = true;
    return;
  }
  s.entries.pop_back();
}

void GLAPIENTRY glLoadIdentity(void) {
  record("glLoadIdentity");
  // Replaces the top matrix only; the depth and the entries beneath stay.
  glrec::current().top() = glrec::identity();
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  record("glTranslatef", {x, y, z});
  apply({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z) {
  record("glScalef", {x, y, z});
  apply({x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1});
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  record("glRotatef", {angle, x, y, z});
  glrec::Vec3 a = glrec::normalised({x, y, z});
  // An axis of zero length turns nothing, though the call is already in the log.
  if (a.x == 0 && a.y == 0 && a.z == 0) return;
  double rad = angle * glrec::kPi / 180.0;
  double c = std::cos(rad), s = std::sin(rad), d = 1 - c;
  // Rotation about the unit axis, one column per row of text. For 90 degrees about z, c is 0 and
  // both s and d are 1, so the first column is (0, 1, 0): x turns to y.
  apply({a.x * a.x * d + c, a.y * a.x * d + a.z * s, a.x * a.z * d - a.y * s, 0,
         a.x * a.y * d - a.z * s, a.y * a.y * d + c, a.y * a.z * d + a.x * s, 0,
         a.x * a.z * d + a.y * s, a.y * a.z * d - a.x * s, a.z * a.z * d + c, 0,
         0, 0, 0, 1});
}

// ---- GL: state ----

void GLAPIENTRY glEnable(GLenum cap) { record("glEnable", {double(cap)}); }
void GLAPIENTRY glDisable(GLenum cap) { record("glDisable", {double(cap)}); }

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture) {
  record("glBindTexture", {double(target), double(texture)});
}

void GLAPIENTRY glClear(GLbitfield mask) { record("glClear", {double(mask)}); }

void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  record("glClearColor", {r, g, b, a});
}

void GLAPIENTRY glLineWidth(GLfloat width) { record("glLineWidth", {width}); }
void GLAPIENTRY glFlush(void) { record("glFlush"); }

void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  record("glViewport", {double(x), double(y), double(width), double(height)});
}

void GLAPIENTRY glShadeModel(GLenum mode) { record("glShadeModel", {double(mode)}); }
void GLAPIENTRY glFrontFace(GLenum mode) { record("glFrontFace", {double(mode)}); }

void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode) {
  record("glPolygonMode", {double(face), double(mode)});
}

void GLAPIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) {
  record("glBlendFunc", {double(sfactor), double(dfactor)});
}

void GLAPIENTRY glHint(GLenum target, GLenum mode) {
  record("glHint", {double(target), double(mode)});
}

void GLAPIENTRY glDepthFunc(GLenum func) { record("glDepthFunc", {double(func)}); }

// ---- GL: textures ----

void GLAPIENTRY glGenTextures(GLsizei n, GLuint* textures) {
  record("glGenTextures", {double(n)});
  // Names go on from earlier calls, so two textures never share one until reset().
  for (GLsizei i = 0; i < n; ++i) textures[i] = state().nextTexture++;
}

void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
  record("glTexParameteri", {double(target), double(pname), double(param)});
}

void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const GLvoid* /*pixels*/) {
  record("glTexImage2D", {double(target), double(level), double(internalFormat), double(width),
                          double(height), double(border), double(format), double(type)});
}

void GLAPIENTRY glPixelStorei(GLenum pname, GLint param) {
  record("glPixelStorei", {double(pname), double(param)});
}

// ---- GLU ----

GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width,
                                   GLsizei height, GLenum format, GLenum type,
                                   const void* /*data*/) {
  // Logged under its own name alone: a test counting glTexImage2D calls does not see textures
  // built here. The result 0 is GLU's success.
  record("gluBuild2DMipmaps", {double(target), double(internalFormat), double(width),
                               double(height), double(format), double(type)});
  return 0;
}

GLUquadric* GLAPIENTRY gluNewQuadric(void) {
  record("gluNewQuadric");
  if (state().failQuadrics) return nullptr;
  ++state().liveQuadrics;
  return new GLUquadric{GLU_FILL};
}

void GLAPIENTRY gluDeleteQuadric(GLUquadric* quad) {
  record("gluDeleteQuadric");
  // Deleting null is logged but not counted, so the live count falls only for quadrics that were
  // made.
  if (quad == nullptr) return;
  --state().liveQuadrics;
  delete quad;
}

void GLAPIENTRY gluQuadricDrawStyle(GLUquadric* quad, GLenum draw) {
  record("gluQuadricDrawStyle", {double(draw)});
  if (quad != nullptr) quad->drawStyle = draw;
}

void GLAPIENTRY gluCylinder(GLUquadric* /*quad*/, GLdouble base, GLdouble top, GLdouble height,
                            GLint slices, GLint stacks) {
  record("gluCylinder", {base, top, height, double(slices), double(stacks)});
  // Only the axis ends are transformed, with the cylinder running along z from the origin. The
  // radii and height stay as given: under a scale of 2, a height of 3 is stored as 3 while the
  // ends lie 6 apart.
  state().cylinders.push_back(
      glrec::Cylinder{glrec::transform(0, 0, 0), glrec::transform(0, 0, height), base, top, height});
}

void GLAPIENTRY gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX,
                          GLdouble centerY, GLdouble centerZ, GLdouble upX, GLdouble upY,
                          GLdouble upZ) {
  record("gluLookAt", {eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ});
  glrec::Vec3 f = glrec::normalised({centerX - eyeX, centerY - eyeY, centerZ - eyeZ});
  glrec::Vec3 s = glrec::normalised(glrec::cross(f, {upX, upY, upZ}));
  // Needs no normalising, as s and f are already unit vectors at right angles.
  glrec::Vec3 u = glrec::cross(s, f);
  // The rows are side, up and backward, so the view direction lands on -z. The move by minus the
  // eye is applied second and thus reaches a vertex first. From (0, 0, 5) looking at the origin
  // with y up, the origin lands at (0, 0, -5).
  apply({s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1});
  apply({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -eyeX, -eyeY, -eyeZ, 1});
}

void GLAPIENTRY gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  record("gluPerspective", {fovy, aspect, zNear, zFar});
  // Dividing by 360 takes half the angle in radians: a field of view of 90 degrees gives f = 1.
  double f = 1.0 / std::tan(fovy * glrec::kPi / 360.0);
  double d = zNear - zFar;
  // Acts on the current stack, so the caller selects the projection first. With zNear 1 and zFar 3
  // the depth terms are -2 and -3: z = -1 maps to -1 and z = -3 to 1 after division by w.
  apply({f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (zFar + zNear) / d, -1, 0, 0,
         2 * zFar * zNear / d, 0});
}

// ---- GLUT ----

void FGAPIENTRY glutInit(int* pargc, char** /*argv*/) {
  // The arguments are only counted, not consumed, and a null count is logged as 0.
  record("glutInit", {double(pargc != nullptr ? *pargc : 0)});
}

void FGAPIENTRY glutInitDisplayMode(unsigned int displayMode) {
  record("glutInitDisplayMode", {double(displayMode)});
}

void FGAPIENTRY glutInitWindowSize(int width, int height) {
  record("glutInitWindowSize", {double(width), double(height)});
}

void FGAPIENTRY glutInitWindowPosition(int x, int y) {
  record("glutInitWindowPosition", {double(x), double(y)});
}

int FGAPIENTRY glutCreateWindow(const char* /*title*/) {
  record("glutCreateWindow");
  return 1;
}

// Returns at once: tests drive the callbacks themselves.
void FGAPIENTRY glutMainLoop(void) { record("glutMainLoop"); }

void FGAPIENTRY glutSwapBuffers(void) { record("glutSwapBuffers"); }
void FGAPIENTRY glutPostRedisplay(void) { record("glutPostRedisplay"); }

void FGAPIENTRY glutFullScreen(void) { record("glutFullScreen"); }
void FGAPIENTRY glutLeaveFullScreen(void) { record("glutLeaveFullScreen"); }
void FGAPIENTRY glutSetCursor(int cursor) { record("glutSetCursor", {double(cursor)}); }
void FGAPIENTRY glutReshapeWindow(int width, int height) {
  record("glutReshapeWindow", {double(width), double(height)});
}
void FGAPIENTRY glutPositionWindow(int x, int y) { record("glutPositionWindow", {double(x), double(y)}); }

// A screen of 1280 x 1024; every other state 0.
int FGAPIENTRY glutGet(GLenum state) {
  // The parameter hides the state() accessor in this body; record() reaches the shared state by
  // itself.
  record("glutGet", {double(state)});
  if (state == GLUT_SCREEN_WIDTH) return 1280;
  if (state == GLUT_SCREEN_HEIGHT) return 1024;
  return 0;
}

void FGAPIENTRY glutIdleFunc(void (*callback)(void)) {
  record("glutIdleFunc");
  // Kept for the test to call through callbacks(). A later registration replaces it, and a null,
  // GLUT's way to stop idling, is stored as null.
  state().callbacks.idle = callback;
}

void FGAPIENTRY glutReshapeFunc(void (*callback)(int, int)) {
  record("glutReshapeFunc");
  state().callbacks.reshape = callback;
}

void FGAPIENTRY glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
  record("glutKeyboardFunc");
  state().callbacks.keyboard = callback;
}

void FGAPIENTRY glutSpecialFunc(void (*callback)(int, int, int)) {
  record("glutSpecialFunc");
  state().callbacks.special = callback;
}

void FGAPIENTRY glutDisplayFunc(void (*callback)(void)) {
  record("glutDisplayFunc");
  state().callbacks.display = callback;
}

}  // extern "C"
