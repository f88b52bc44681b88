// The offline render (--render): a MIDI file to a film, with no display,
// no sound server and no MIDI port, as fast as the machine goes and the
// same bytes every time for the same file, size, rate and seed.
//
// It is a second caller of the piece, not a copy of it: the same voices,
// trees, clouds and grass made by the same start-up steps, the file's
// schedule played into the same MIDI callback, the same growth steps and
// camera passes (app/virtual_time.h), the same frame (app/frame.h) and the
// same mix (sound/audio_callback.h). One virtual time drives them all on
// this one thread, with no sleep (render/film_timeline.h); the film's
// messages reach the MIDI callback at the block they fall in, before it is
// mixed, as the stream hears a message at the period after it came.
#pragma once

struct Options;

// Renders options.midiFile into options.render and the sound beside it
// (render/film_files.h). Returns the status to end with: 0, or 1 after one
// line naming what failed, with nothing left under either name. Needs the
// way out (app/shutdown.h) in place: a stop signal while it renders ends
// ffmpeg and removes what was written.
int renderFilm(const Options& options);
