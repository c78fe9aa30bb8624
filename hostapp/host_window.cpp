// The hosts' main window.
#include "hostapp/host_window.h"

#include "host/messages.h"

namespace {

constexpr const char *className = "SortHostMainWindow";

LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *state = reinterpret_cast<HostWindowState *>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (state && message == HOSTM_GETCURRENTEDITOR && lParam) {
    *reinterpret_cast<std::int32_t *>(lParam) = state->currentView;
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

HWND createHostWindow(HostWindowState &state) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = hostWindowProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, className, "Sort host", 0, 0, 0, 640, 480, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  return window;
}
