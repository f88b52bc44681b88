// --record: the recording of the piece's output, made before any stream
// runs and finished on the way out.
#pragma once

#include <memory>
#include <string>

class Recorder;

// Creates the file and starts the writer. A file that cannot be created
// throws a StartupError with one line, status 1.
std::unique_ptr<Recorder> startRecording(const std::string& path);
// Writes the rest, closes the file and prints one line with the frames
// written and dropped (and one more if the file was cut short).
void finishRecording(Recorder& recorder, const std::string& path);
