// The hosts' main window.
#include "hosts/parts/host_window.h"

#include "hosts/parts/window_with_data.h"
#include "interface/messages.h"

namespace {

constexpr const char *className = "SortHostMainWindow";

// The low word of wParam is all of a menu item's identifier that Windows passes on.
bool runPickedCommand(const HostWindowState &state, WPARAM wParam) {
  const auto id = static_cast<std::int32_t>(wParam & 0xFFFF);
  for (int i = 0; i < state.commandCount; ++i) {
    const CommandItem &entry = state.commands[i];
    if (entry.commandId != id) continue;
    if (entry.command) entry.command();
    return true;
  }
  return false;
}

LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *state = reinterpret_cast<HostWindowState *>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (state && message == HOSTM_GETCURRENTEDITOR && lParam) {
    *reinterpret_cast<std::int32_t *>(lParam) = state->currentView;
    return 1;
  }
  // A control's notification (an edit control says its text changed) carries the control in
  // lParam, and its identifier may equal a menu item's: only lParam 0 means the menu.
  if (state && message == WM_COMMAND && lParam == 0 && runPickedCommand(*state, wParam)) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

HWND createHostWindow(HostWindowState &state) {
  return createWindowWithData(className, hostWindowProcedure, &state, "Sort host", 640, 480);
}
