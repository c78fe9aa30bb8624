// The edge between the module and the host's code, which must never see a C++ exception.
#pragma once

// Runs `body` and ends any failure inside it there. The only one ordinary use can bring is running
// out of memory during a sort, which has left the document as it was; nothing is shown or logged.
template <class Body>
void contained(Body body) noexcept {
  try {
    body();
  } catch (...) {
  }
}
