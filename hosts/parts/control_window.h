// The windows through which a host's messages reach an edit-control object: ours, or any with the
// same handleMessage.
#pragma once

#include "hosts/parts/window_with_data.h"
#include "interface/platform.h"

// The edit-control messages all lie in this band; the rest is ordinary window traffic.
inline bool isEditControlMessage(UINT message) { return message >= 2000 && message < 3000; }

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
