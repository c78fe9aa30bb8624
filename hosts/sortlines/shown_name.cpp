// Names quoted for messages, in the form the GNU tools print with their shell-escape quoting.
#include "hosts/sortlines/shown_name.h"

#include <algorithm>

namespace {

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The escape that $'...' takes back as `byte`.
std::string escaped(unsigned char byte) {
  switch (byte) {
  case '\a':
    return "\\a";
  case '\b':
    return "\\b";
  case '\f':
    return "\\f";
  case '\n':
    return "\\n";
  case '\r':
    return "\\r";
  case '\t':
    return "\\t";
  case '\v':
    return "\\v";
  default:
    return {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
            static_cast<char>('0' + (byte & 7))};
  }
}

} // namespace

std::string shownName(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), [](char c) { return isControl(c); }))
    return std::string(name);
  // Where the text written so far leaves the shell: inside '...', inside $'...', or outside both.
  enum class Within { quotes, escapes, nothing };
  Within within = Within::quotes;
  std::string shown = "'";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControl(byte)) {
      if (within == Within::quotes) shown += '\'';
      if (within != Within::escapes) shown += "$'";
      shown += escaped(byte);
      within = Within::escapes;
    } else if (c == '\'') {
      if (within != Within::nothing) shown += '\'';
      shown += "\\'";
      within = Within::nothing;
    } else {
      if (within == Within::escapes) shown += '\'';
      if (within != Within::quotes) shown += '\'';
      shown += c;
      within = Within::quotes;
    }
  }
  if (within != Within::nothing) shown += '\'';
  return shown;
}
