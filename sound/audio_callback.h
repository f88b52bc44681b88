// The stream callback that mixes the eight voices of g_synth into both
// output channels. Its signature is the audio library's stream callback
// (the status flags are an unsigned int there too). A non-null user data
// pointer is a Recorder (sound/recorder.h), handed every buffer once mixed.
#pragma once

int audioCallback(void* outputBuffer, void* inputBuffer, unsigned int nBufferFrames,
                  double streamTime, unsigned int status, void* userData);
