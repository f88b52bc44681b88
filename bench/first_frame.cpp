// Start-up time of the piece, measured from outside: launches the program
// in a folder, then polls the X server every millisecond for a viewable
// window named "ARBORVANCE" and for the first frame in it (a patch of its
// middle that is no longer black). Runs it several times and ends each run.
//
//   arbor_first_frame [--runs N] DIR PROGRAM [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kTitle = "ARBORVANCE";
constexpr int kPatch = 32;

// Searches depth-first, testing a window before its children, and compares the whole title
// exactly. Returns 0 when nothing matches.
Window findWindow(Display* d, Window w) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name != nullptr) {
    const bool match = std::strcmp(name, kTitle) == 0;
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  // A failed query counts as not found, so the next poll in runOnce simply searches again from the
  // root.
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) found = findWindow(d, children[i]);
  if (children != nullptr) XFree(children);
  return found;
}

// Writes the size only on success; runOnce relies on this to keep the size for drawn.
bool viewable(Display* d, Window w, int* width, int* height) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  *width = a.width;
  *height = a.height;
  return true;
}

bool drawn(Display* d, Window w, int width, int height) {
  // The patch is centred across, with its top a quarter of the way down: in a 1000 x 750 window it
  // starts at (484, 187).
  XImage* img = XGetImage(d, w, (width - kPatch) / 2, height / 4, kPatch, kPatch, AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  bool any = false;
  // The mask keeps the low 24 bits, so a set padding or alpha byte cannot pass for a drawn pixel.
  for (int y = 0; y < kPatch && !any; ++y)
    for (int x = 0; x < kPatch && !any; ++x) any = (XGetPixel(img, x, y) & 0xffffff) != 0;
  XDestroyImage(img);
  return any;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }  // a window may vanish mid-query

struct Run {
  // Seconds since launch; -1 marks a stage not reached, which main tests for.
  double window = -1, frame = -1;
};

Run runOnce(Display* d, const char* dir, char** argv) {
  Run r;
  // Taken before the fork, so process creation and loading count towards both figures.
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child leaves through _exit, so it does not flush stdio buffers copied from the parent.
    if (chdir(dir) != 0) _exit(126);
    // The piece's progress lines would bury the figures.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    execv(argv[0], argv);
    _exit(127);
  }
  if (pid < 0) return r;
  auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  Window w = 0;
  int width = 0, height = 0;
  while (since() < 60.0) {
    int status;
    // This call also reaps the child, so the early return has nothing left to end.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "first_frame: the program ended early (status %d)\n",
                   WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      return r;
    }
    if (w == 0) w = findWindow(d, DefaultRootWindow(d));
    // Set once, on the first viewable poll; the same pass can go on to test for a frame.
    if (w != 0 && r.window < 0 && viewable(d, w, &width, &height)) r.window = since();
    if (r.window >= 0 && drawn(d, w, width, height)) {
      r.frame = since();
      break;
    }
    usleep(1000);
  }
  kill(pid, SIGTERM);
  // Allows up to 50 waits of 0.1 s, about 5 s, for a clean exit before the forced kill.
  for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) != pid; ++i) usleep(100000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return r;
}

// Sorts its own copy and needs at least one value. An even count gives the upper middle: of 4
// values, index 2, the third smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "--runs") {
    // Text that is not a number reads as 0 and becomes one run, so the medians have a value.
    runs = std::max(1, std::atoi(argv[i + 1]));
    i += 2;
  }
  if (argc - i < 2) {
    std::fprintf(stderr, "usage: %s [--runs N] DIR PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const char* dir = argv[i];
  // The tail of argv keeps its closing null pointer, which execv needs.
  char** program = argv + i + 1;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "first_frame: no X display\n");
    return 1;
  }
  // Xlib's default handler would end the process on such an error.
  XSetErrorHandler(ignoreErrors);

  std::vector<double> windows, frames;
  for (int r = 0; r < runs; ++r) {
    const Run run = runOnce(d, dir, program);
    if (run.frame < 0) {
      std::fprintf(stderr, "first_frame: no frame in run %d\n", r + 1);
      return 1;
    }
    std::printf("run %d: window viewable after %.3f s, first frame after %.3f s\n", r + 1,
                run.window, run.frame);
    windows.push_back(run.window);
    frames.push_back(run.frame);
    usleep(500000);  // the server drops the ended run's clients
  }
  std::printf("start-up: window viewable median %.3f s, first frame median %.3f s (min %.3f), %d runs\n",
              median(windows), median(frames), *std::min_element(frames.begin(), frames.end()),
              runs);
  XCloseDisplay(d);
  return 0;
}
