/*
 * Searches a listing of back ends and their source names in listing order, so the earliest match
 * wins. Choosing by wanted text ignores case and accepts a part of the name, while finding a known
 * source again compares back end and name exactly. The places returned are indices into the
 * listing passed in and mean nothing for a later one.
 */
#include "midi/source_choice.h"

#include <algorithm>
#include <cctype>

namespace {

bool sameLetter(char a, char b) {
  // tolower is undefined for negative values other than EOF, and a plain char above 0x7F may be
  // negative, hence the casts.
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

bool nameContains(const std::string& name, const std::string& part) {
  return std::search(name.begin(), name.end(), part.begin(), part.end(), sameLetter) != name.end();
}

SourcePlace chooseRealSource(const std::vector<BackEndSources>& listing, const std::string& wanted) {
  for (std::size_t b = 0; b < listing.size(); ++b) {
    const std::vector<std::string>& names = listing[b].names;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Wanted text may pick a Midi Through port: for one back end listing "Midi Through Port-0"
      // and "Keys", "through" gives {0, 0}, while an empty text gives {0, 1}.
      const bool fits = wanted.empty() ? !isMidiThrough(names[i]) : nameContains(names[i], wanted);
      if (fits) return SourcePlace{static_cast<int>(b), static_cast<int>(i)};
    }
  }
  return SourcePlace{};
}

SourcePlace chooseSource(const std::vector<BackEndSources>& listing, const std::string& wanted) {
  const SourcePlace real = chooseRealSource(listing, wanted);
  // Past this line every listed name is a Midi Through port, so the loop takes the first name
  // there is.
  if (real.found() || !wanted.empty()) return real;
  for (std::size_t b = 0; b < listing.size(); ++b)
    if (!listing[b].names.empty()) return SourcePlace{static_cast<int>(b), 0};
  return SourcePlace{};
}

SourcePlace findSource(const std::vector<BackEndSources>& listing, const std::string& backEnd,
                       const std::string& name) {
  for (std::size_t b = 0; b < listing.size(); ++b) {
    if (listing[b].backEnd != backEnd) continue;
    const std::vector<std::string>& names = listing[b].names;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return SourcePlace{static_cast<int>(b), static_cast<int>(i)};
  }
  return SourcePlace{};
}

std::string joinSourceNames(const std::vector<BackEndSources>& listing) {
  std::string joined;
  for (const BackEndSources& b : listing) {
    for (const std::string& name : b.names) {
      if (!joined.empty()) joined += ", ";
      joined += name;
    }
  }
  return joined.empty() ? "none" : joined;
}
