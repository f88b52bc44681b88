// --record: the recording of the piece's output, made before any stream
// runs and finished by the shutdown steps.
#pragma once

#include <string>

class Recorder;

// With an empty path, nothing and null. Otherwise creates the file, starts
// the writer and adds its stop step; the step writes the rest, closes the
// file and prints one line with the frames written and dropped. A file that
// cannot be created: one line on standard error, status 1, before anything
// else has started. Returns the recorder for the audio callback.
Recorder* startRecording(const std::string& path);
