/*
 * Resolves a requested device to its position in a list of names, by number or by part of the
 * name, and formats that list for messages.
 */
#include "sound/device_choice.h"

#include <algorithm>
#include <cctype>

#include "midi/source_choice.h"

int chooseDevice(const std::vector<std::string>& names, const std::string& wanted) {
  // An empty text would count as digits below and make stoul throw.
  if (wanted.empty()) return -1;
  // Six digits at most keep stoul from overflowing; a longer number is looked for in the names.
  const bool digits =
      wanted.size() <= 6 && std::all_of(wanted.begin(), wanted.end(), [](unsigned char c) { return std::isdigit(c); });
  if (digits) {
    const std::size_t id = std::stoul(wanted);
    // A number past the end gives -1 and is not tried as a name.
    return id < names.size() ? static_cast<int>(id) : -1;
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (nameContains(names[i], wanted)) return static_cast<int>(i);
  return -1;
}

std::string joinDeviceNames(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!joined.empty()) joined += ", ";
    joined += std::to_string(i) + " " + names[i];
  }
  return joined.empty() ? "none" : joined;
}
