// The edge between the module and the host's code, which must never see a C++ exception.
#pragma once

// Runs `body` and ends any failure inside it there. Ordinary use brings two, both before a sort
// has changed anything: running out of memory (a size past what the system can address counts as
// that), and a control's answer beyond 32-bit positions. Nothing is shown or logged.
template <class Body>
void catchAll(Body body) noexcept {
  try {
    body();
  } catch (...) {
  }
}
