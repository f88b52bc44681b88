/*
 * Starts the witness process on demand and exchanges text lines with it over one non-blocking
 * socket. Requests go out through tell; replies gather in input, and readLines cuts them into
 * lines for take, which updates ready, listening and count. A request number, seq, ties replies to
 * the latest request. A failed send or a closed socket leads to end, which resets the connection
 * state so that a later listen can spawn again.
 */
#include "midi/hearing_witness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int kEndWaitMs = 1000;

}  // namespace

HearingWitness::HearingWitness(std::string path, int listened) : program(std::move(path)), channel(listened) {}

HearingWitness::~HearingWitness() { end(); }

bool HearingWitness::spawn() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // dup2 clears close-on-exec on the copies the witness keeps.
  posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Nothing else of the piece's: a copy of a JACK client's socket kept by
  // the witness would hide that client's end from the server.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  sigset_t none, every;
  sigemptyset(&none);
  sigfillset(&every);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &every);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Named so that the text outlives the posix_spawn call: argv holds only a pointer into it.
  const std::string channelText = std::to_string(channel);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(channelText.c_str()), nullptr};
  const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // With this copy left open here, recv would never report the end of the stream when the witness
  // exits.
  close(pair[1]);
  if (failed != 0) {
    close(pair[0]);
    pid = -1;
    return false;
  }
  socket = pair[0];
  // readLines drains the socket until EAGAIN; on a blocking socket that loop would hang once the
  // data ran out.
  fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
  ready = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
  while (!ready) {
    // Recomputed each round, since readLines may return with only part of a line; the rounds
    // together stay within kStartWaitMs.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readLines(static_cast<int>(left.count()))) break;
  }
  if (!ready) end();
  return ready;
}

void HearingWitness::listen(const std::string& source) {
  if (socket < 0 && !spawn()) return;
  readLines(0);  // answers about the source followed before
  ++seq;
  listening = false;
  count = 0;
  tell("listen " + std::to_string(seq) + " " + source);
}

void HearingWitness::quiet() {
  // A new number with no request behind it: late replies to the last listen no longer match and
  // are dropped by take.
  ++seq;
  listening = false;
  if (socket >= 0) tell("quiet");
}

std::optional<std::uint64_t> HearingWitness::heard() {
  // Reading comes first, because the lines read may change both listening and count.
  if (socket < 0 || !readLines(0) || !listening) return std::nullopt;
  return count;
}

void HearingWitness::tell(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = send(socket, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd out{socket, POLLOUT, 0};
      // A full buffer gets 100 ms to drain; after that n is still negative and the witness is
      // given up.
      if (poll(&out, 1, 100) > 0) continue;
    }
    if (n <= 0) {
      end();
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

bool HearingWitness::readLines(int waitMs) {
  if (socket < 0) return false;
  pollfd in{socket, POLLIN, 0};
  // A timeout is not a lost witness, so it returns true.
  if (waitMs > 0 && poll(&in, 1, waitMs) <= 0) return true;
  for (;;) {
    char chunk[512];
    const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
    if (n > 0) {
      input.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    end();  // closed: the witness ended
    return false;
  }
  // An unfinished last line stays in input until its remainder arrives.
  for (std::size_t eol; (eol = input.find('\n')) != std::string::npos;) {
    take(input.substr(0, eol));
    input.erase(0, eol + 1);
  }
  return true;
}

void HearingWitness::take(const std::string& line) {
  if (line == "ready") {
    ready = true;
    return;
  }
  const std::string current = std::to_string(seq);
  if (line == "listening " + current) {
    listening = true;
    count = 0;
  } else if (line == "refused " + current) {
    listening = false;
  } else if (line.rfind("heard " + current + " ", 0) == 0) {
    // Skips "heard ", the number and a space: with seq 12, "heard 12 345" is parsed from offset 7
    // + 2 = 9, giving 345.
    count = std::strtoull(line.c_str() + 7 + current.size(), nullptr, 10);
  }
}

void HearingWitness::end() {
  if (socket >= 0) close(socket);
  socket = -1;
  input.clear();
  listening = false;
  ready = false;
  if (pid <= 0) return;
  // The closed socket ends it; a witness whose server hangs is killed.
  for (int waited = 0; waited < kEndWaitMs; waited += 10) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  // Reaps the killed process, so no zombie remains.
  waitpid(pid, nullptr, 0);
  pid = -1;
}
