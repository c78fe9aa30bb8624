// The window class through which a host's messages reach an in-memory edit control.
#include "editcontrol/memory_edit_control.h"

namespace {

constexpr const char *className = "SortMemoryEditControl";

// The edit-control messages all lie in this band; the rest is ordinary window traffic.
bool isEditControlMessage(UINT message) { return message >= 2000 && message < 3000; }

LRESULT CALLBACK editWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *control = reinterpret_cast<MemoryEditControl *>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (control && isEditControlMessage(message))
    return control->handleMessage(message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

// Registering again is harmless: Windows refuses a class it already has, and the answer is ignored.
void registerClass() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = editWindowProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
}

} // namespace

HWND createEditWindow(MemoryEditControl &control) {
  registerClass();
  HWND window = CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
  return window;
}
