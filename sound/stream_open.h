// Opening a stream of 64-bit float samples the way the piece does: duplex
// first, then the output alone when the devices refuse a duplex stream (a
// projector, an interface without inputs), since the piece never reads its
// input. The piece and the start-up script's probe both open through it,
// so both judge a rig alike.
#pragma once

#include <rtaudio/RtAudio.h>

#include <string>

// ALSA opens a duplex stream as two devices, and links their clocks only
// where the hardware allows; where it cannot (a desktop's sound server
// behind ALSA's default device among them) the output starves behind the
// input's reads, underrun after underrun. There the output is opened alone
// from the start: the piece never reads its input.
//
// `frames` is the frame count asked for, then the one the library chose.
// Returns true for a duplex stream, false for the output alone, with the
// duplex refusal's message in `duplexRefusal`; throws the library's error
// when neither opens. `notices`, if given, takes the library's warnings and
// errors once the stream is open. On ALSA, the output alone, with
// `duplexRefusal` left empty, in a buffer of alsaPeriods periods.
bool openDuplexOrOutput(RtAudio& library, RtAudio::StreamParameters& output,
                        RtAudio::StreamParameters& input, unsigned int rate, unsigned int& frames,
                        RtAudioCallback callback, void* userData, std::string& duplexRefusal,
                        RtAudioErrorCallback notices = nullptr);

// The periods of `frames` an ALSA stream's buffer is asked for: enough to
// hold a sound server's longest cycle (2048 frames) and two periods more,
// and never fewer than the library's own four. A desktop's server takes a
// whole cycle from its ALSA plugin at once: with four periods of 512 frames
// the buffer is one such cycle, and at a quantum of 2048 the output runs
// short several times a second. At 512 frames: six periods, 3072 frames.
unsigned int alsaPeriods(unsigned int frames);

// The rate a device or a sound server runs at when it refuses another:
// what the library calls its preferred rate (a JACK server's own), else the
// listed rate nearest `asked`; 0 when it lists none.
unsigned int ownRate(const RtAudio::DeviceInfo& device, unsigned int asked);
