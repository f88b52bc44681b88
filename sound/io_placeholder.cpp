// Placeholder until the audio and MIDI wrappers land; delete when they do.
