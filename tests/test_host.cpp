// The tests' host.
#include "tests/test_host.h"

#include "module/sort/sort_options.h"
#include "standin/recorder.h"

FreshStandin::FreshStandin() { standinReset(); }

// inProcess is built from both windows, so they must be created before it.
TestHost::TestHost()
    : primaryWindow(createEditWindow(primary)), secondaryWindow(createEditWindow(secondary)),
      inProcess(primaryWindow, secondaryWindow) {
  sortOptions = {};
}

void TestHost::load(std::string_view text, MemoryEditControl::Position anchor,
                    MemoryEditControl::Position caret) {
  current().setText(std::string(text));
  current().setSelection(anchor, caret);
  // Drops the calls recorded so far, so a test sees only calls made after the text and selection
  // are in place.
  standinClearCalls();
}
