// Shows the host's main window with the module's menu dropped down, as a user sees it after
// picking "Use Case-sensitivity" once, and keeps it open for scripts/menu-picture.sh to take a
// picture. Prints "menu open" when it is; ends itself after a minute should nobody end it sooner.
#include "hosts/parts/headless_host.h"
#include "tests/wine/plugin_path.h"

#include <cstdio>

namespace {

constexpr UINT_PTR readyTimer = 1;
constexpr UINT_PTR deadlineTimer = 2;

void CALLBACK onTimer(HWND window, UINT, UINT_PTR timer, DWORD) {
  KillTimer(window, timer);
  if (timer == deadlineTimer) ExitProcess(0);
  std::puts("menu open");
  std::fflush(stdout);
}

} // namespace

int main() {
  HeadlessHost host;
  std::string error;
  if (!host.loadModule(pluginPath(), error)) {
    std::fprintf(stderr, "show_menu: %s %s\n", pluginPath().c_str(), error.c_str());
    return 1;
  }
  host.notify();
  host.pick("Use Case-sensitivity");

  HWND window = host.mainWindow();
  SetClassLongPtrA(window, GCLP_HBRBACKGROUND,
                   reinterpret_cast<LONG_PTR>(GetStockObject(WHITE_BRUSH)));
  SetWindowPos(window, nullptr, 0, 0, 520, 260, SWP_NOZORDER);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetForegroundWindow(window);

  // The keys a user presses: the menu bar, down into "Plugins", right into the module's menu. The
  // menu loop that the system command starts reads them from the queue.
  PostMessageA(window, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(window, WM_KEYDOWN, VK_RIGHT, 0);
  SetTimer(window, readyTimer, 1500, onTimer);
  SetTimer(window, deadlineTimer, 60000, onTimer);
  SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
