// A MIDI file as the piece's source (--midi-file): read whole before
// anything opens, then played by a thread of its own into midiCallback.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "midi/file_player.h"

// With --midi-file, reads the whole file and returns its player, not yet
// started; without it, null. `delay` is ARBORVANCE_MIDI_FILE_DELAY's value,
// or null: seconds between the start and the file's first pass, which lets
// a recorder started from outside, once the piece is up, catch the opening
// notes. A file or a delay it cannot use throws a StartupError, status 1.
std::unique_ptr<MidiFilePlayer> loadMidiFile(const Options& options, const char* delay, Clock& clock);

// What to say of a file whose notes the piece will not hear: empty when it
// strikes a note on `channel` (or `channel` is kAllChannels), otherwise one
// line naming the channels it does use, or that it strikes none.
// `channels` as noteChannels gives them.
std::string unheardChannelsLine(unsigned channels, int channel);
