// The recordings of a performance, made before any stream or port opens and
// finished on the way out: what the piece plays (--record, a WAV file) and
// what it hears (--record-midi, a MIDI file to play or render later).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"

class Recorder;
class TakeRecorder;

// Creates the file and starts the writer. A file that cannot be created
// throws a StartupError with one line, status 1.
std::unique_ptr<Recorder> startRecording(const std::string& path);
// Writes the rest, closes the file and prints one line with the frames
// written and dropped (and one more if the file was cut short).
void finishRecording(Recorder& recorder, const std::string& path);

// The same for the MIDI take, its times read from `clock`.
std::unique_ptr<TakeRecorder> startMidiTake(const std::string& path, Clock& clock);
void finishMidiTake(TakeRecorder& take, const std::string& path);
// A MIDI source's callback that keeps each message in the take given as
// the user data, then hands it to the piece (midiCallback).
void keepAndPlay(double timeStamp, std::vector<unsigned char>* message, void* take);
