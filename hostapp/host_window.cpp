// The hosts' main window.
#include "hostapp/host_window.h"

#include "editcontrol/control_window.h"
#include "host/messages.h"

namespace {

constexpr const char *className = "SortHostMainWindow";

LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state is the pointer createHostWindow passed as the window's user data; while it is still
  // null, every message falls through to DefWindowProcA.
  auto *state = reinterpret_cast<HostWindowState *>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // The module's question carries the address of an int32 in lParam, which receives the current
  // view; without an address there is nothing to answer.
  if (state && message == HOSTM_GETCURRENTEDITOR && lParam) {
    *reinterpret_cast<std::int32_t *>(lParam) = state->currentView;
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

HWND createHostWindow(HostWindowState &state) {
  // The procedure reads `state` on every message, so it must outlive the window.
  return createWindowWithData(className, hostWindowProcedure, &state, "Sort host", 640, 480);
}
