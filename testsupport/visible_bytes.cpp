// Making bytes visible.
#include "testsupport/visible_bytes.h"

#include <cstdio>

// Copies the bytes, naming CR, LF, tab and zero, writing other control and non-ASCII bytes as two
// hex digits, and keeping printable ASCII.
std::string visible(std::string_view bytes) {
  std::string shown;
  // Unsigned, so high bytes compare above 0x7F and print as two digits, e.g. 0xE9 as <E9>.
  for (unsigned char byte : bytes) {
    if (byte == '\r')
      shown += "<CR>";
    else if (byte == '\n')
      shown += "<LF>";
    else if (byte == '\t')
      shown += "<TAB>";
    else if (byte == '\0')
      shown += "<NUL>";
    else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", byte);
      shown += hex;
    } else
      shown += static_cast<char>(byte);
  }
  return shown;
}
