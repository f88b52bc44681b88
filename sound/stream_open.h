// Opening a stream of 64-bit float samples the way the piece does: duplex
// first, then the output alone when the devices refuse a duplex stream (a
// projector, an interface without inputs), since the piece never reads its
// input. The piece and the start-up script's probe both open through it,
// so both judge a rig alike.
#pragma once

#include <rtaudio/RtAudio.h>

#include <string>

// `frames` is the frame count asked for, then the one the library chose.
// Returns true for a duplex stream, false for the output alone, with the
// duplex refusal's message in `duplexRefusal`; throws the library's error
// when neither opens.
bool openDuplexOrOutput(RtAudio& library, RtAudio::StreamParameters& output,
                        RtAudio::StreamParameters& input, unsigned int rate, unsigned int& frames,
                        RtAudioCallback callback, void* userData, std::string& duplexRefusal);
