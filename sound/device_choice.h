// Choosing the audio output device --audio-device names. Pure: it reads
// the device names the audio library lists, it opens nothing.
#pragma once

#include <string>
#include <vector>

// The id of the device `wanted` names, or -1. Ids are positions in `names`
// (the library's device ids); a text of digits names an id, any other text
// the first device whose name contains it, letters compared without case.
int chooseDevice(const std::vector<std::string>& names, const std::string& wanted);

// "0 name, 1 name, ..." or "none".
std::string joinDeviceNames(const std::vector<std::string>& names);
