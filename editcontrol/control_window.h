// Windows through which a host's messages reach an edit control object: the in-memory control's,
// and any other control with the same handleMessage, such as the tests' referee.
#pragma once

#include "host/platform.h"

// The edit-control messages all lie in this band; the rest is ordinary window traffic.
inline bool isEditControlMessage(UINT message) { return message >= 2000 && message < 3000; }

// A new window of the class `className` whose edit-control messages `control.handleMessage`
// answers; the control must outlive the window. Registering the class again for every window is
// harmless: Windows refuses a class it already has, and the answer is ignored.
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
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Procedure::answer;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
  return window;
}
