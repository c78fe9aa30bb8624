// The controls under comparison.
#include "tests/conformance/controls.h"

// Members initialise in declaration order, so hostState and memory exist before the windows built
// on them are created.
Controls::Controls()
    : hostWindow(createHostWindow(hostState)), memoryWindow(createEditWindow(memory)) {}

Side Controls::ours() {
  return {memoryWindow, [this](std::string_view text) { memory.setText(std::string(text)); },
          hostWindow};
}

// Both sides share one host window and differ only in the control window and how a document is
// loaded.
Side Controls::referee() {
  return {engine.window(), [this](std::string_view text) { engine.setText(text); }, hostWindow};
}
