// The files the piece writes (recordings, takes, films) go only where
// nothing is, or where a regular file is: never through a device, a FIFO,
// a symbolic link or into a folder that happens to bear the name. A device
// written to would be changed (or block, or fill nothing), a link would
// send the bytes somewhere the user did not name, a FIFO would wait for a
// reader: the name is refused instead, before anything is played.
#pragma once

#include <string>

// Empty when `path` names nothing or a regular file; else what it is, as
// "a folder", "a device", "a FIFO", "a socket" or "a symbolic link". Does
// not follow a link.
std::string notAFile(const std::string& path);

// Opens `path` to write, made if absent (mode 0644 before the umask),
// emptied if a regular file. Returns the descriptor, or -1 with `why` set
// to a phrase ("it is a FIFO", the system's words) for a one-line refusal.
// The look and the open do not race: the open itself refuses a link and
// never waits on a FIFO, and what was opened is looked at again.
int openFileToWrite(const std::string& path, std::string& why);
