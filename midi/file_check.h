// A standard MIDI file's tracks walked byte by byte before STK's
// MidiFileIn reads them. The library trusts every length it meets: it
// reads a variable-length quantity of any number of bytes (a delta-time
// of five bytes becomes years), lets a meta event's or a SysEx's length
// run past the end of its track into the next one, and reads a tempo
// event's three bytes whatever length the event gives, throwing
// std::out_of_range from vector::at when there are fewer. Each of those
// is refused here, with what and where, so the library is only ever
// handed tracks whose every event lies whole inside them.
//
// What the library refuses well by itself (a file that is not a MIDI file,
// a header of the wrong size, a missing track chunk, a read past the end
// of the file) is passed on to it: the walk stops and says nothing.
#pragma once

#include <cstddef>
#include <string>

// Empty when the tracks may be handed to the library; otherwise the
// reason, one line with no line end.
std::string checkMidiTracks(const unsigned char* bytes, std::size_t size);

// The longest variable-length quantity of a standard MIDI file: 4 bytes
// (28 bits).
constexpr int kLongestVariableLength = 4;
