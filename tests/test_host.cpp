// The tests' host.
#include "tests/test_host.h"

#include "sort/sort_options.h"
#include "standin/recorder.h"

#include <cstdio>

TestHost::TestHost() {
  standinReset();
  mainWindow = createHostWindow(state);
  primaryWindow = createEditWindow(primary);
  secondaryWindow = createEditWindow(secondary);
  hostHandles = {mainWindow, primaryWindow, secondaryWindow};
  sortOptions = {};
}

void TestHost::load(std::string_view text, MemoryEditControl::Position anchor,
                    MemoryEditControl::Position caret) {
  current().setText(std::string(text));
  current().setSelection(anchor, caret);
  standinClearCalls();
}

std::string visible(std::string_view bytes) {
  std::string shown;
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
