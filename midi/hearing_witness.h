// The witness of the piece's MIDI input (midi/hearing_watch.h), seen from
// the piece: the program arborvance-witness (tools/witness) in a process
// of its own, talked to through a socket pair on its standard input and
// output.
//
// It is started by the first listen, from the watcher's thread, once the
// input is open: never while the piece opens a JACK client of its own,
// and listen returns only once the witness's client is up (or has
// failed), so no client of the piece's opens beside it. It is started with
// posix_spawn, as a threaded process must, with its signals at their
// defaults, no descriptor of the piece's but the socket, and its
// standard error on /dev/null (the JACK library's lines
// of the witness's client would land among the piece's). It ends when the
// socket closes, so also when the piece dies. Writes never raise SIGPIPE.
// A witness that ends (its server went) is started again at the next
// listen, after the input has opened on the new server.
//
// Used by one thread at a time: the watcher's, then the way out's (end).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

class HearingWitness {
 public:
  // How long listen waits for a new witness's client.
  static constexpr int kStartWaitMs = 3000;

  // `program`: the witness's path; `channel` as listenedMessages takes it.
  HearingWitness(std::string program, int channel);
  ~HearingWitness();
  HearingWitness(const HearingWitness&) = delete;
  HearingWitness& operator=(const HearingWitness&) = delete;

  // Follows the JACK port `source`, counting from zero, starting the
  // witness if none runs. heard says nothing until it listens.
  void listen(const std::string& source);
  // Follows nothing.
  void quiet();
  // What the witness said since the last look: its count of the source
  // followed, or nothing while it does not listen to it (not yet, refused,
  // or no witness).
  std::optional<std::uint64_t> heard();
  // Ends the witness; harmless when none runs.
  void end();

 private:
  bool spawn();
  void tell(const std::string& line);
  // Reads what is there, waiting up to `waitMs` for a line; false once the
  // witness is gone.
  bool readLines(int waitMs);
  void take(const std::string& line);

  std::string program;
  int channel;
  pid_t pid = -1;
  int socket = -1;
  std::string input;
  bool ready = false;
  std::uint64_t seq = 0;
  bool listening = false;
  std::uint64_t count = 0;
};
