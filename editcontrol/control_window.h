// Windows of our hosts that carry their own data: the main window, and the windows through which
// a host's messages reach an edit control object (ours, or any with the same handleMessage).
#pragma once

#include "host/platform.h"

// The edit-control messages all lie in this band; the rest is ordinary window traffic.
inline bool isEditControlMessage(UINT message) { return message >= 2000 && message < 3000; }

// A new window of the class `className`, whose procedure finds `userData` through GWLP_USERDATA.
// Registering the class again for every window is harmless: Windows refuses a class it already
// has, and the answer is ignored.
inline HWND createWindowWithData(const char *className, WNDPROC procedure, void *userData,
                                 const char *title = "", int width = 0, int height = 0) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, className, title, 0, 0, 0, width, height, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(userData));
  return window;
}

// A new window of the class `className` whose edit-control messages `control.handleMessage`
// answers; the control must outlive the window.
template <class Control>
HWND createControlWindow(const char *className, Control &control) {
  struct Procedure {
    static LRESULT CALLBACK answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      auto *target = reinterpret_cast<Control *>(GetWindowLongPtrA(window, GWLP_USERDATA));
      if (target && isEditControlMessage(message))
        return target->handleMessage(message, wParam, lParam);
      return DefWindowProcA(window, message, wParam, lParam);
    }
  };
  return createWindowWithData(className, Procedure::answer, &control);
}
