// Windows that carry a pointer to their own data, which their procedure reads back: the hosts'
// main window, the windows through which messages reach an edit-control object, and the tests'
// scripted windows all are made this way.
#pragma once

#include "interface/platform.h"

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
