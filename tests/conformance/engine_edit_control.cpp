// The real engine behind a stand-in window.
#include "tests/conformance/engine_edit_control.h"

#include "hosts/editcontrol/edit_messages.h"
#include "hosts/parts/control_window.h"

#include <Qsci/qsciscintillabase.h>

#include <stdexcept>

namespace {

long send(const QsciScintillaBase &engine, unsigned message, unsigned long wParam = 0,
          long lParam = 0) {
  return engine.SendScintilla(message, wParam, lParam);
}

// The engine's record holds `long` positions on this build, ours 32-bit ones: the overload that
// takes cpMin and cpMax fills the engine's own record. The engine asserts (and aborts the test
// program) on a range past the document's end and writes in front of the buffer for one that ends
// before it starts, so those are refused here, loudly, instead of being passed on.
LRESULT copyTextRange(const QsciScintillaBase &engine, LPARAM rangeAddress) {
  const auto *range = reinterpret_cast<const Sci_TextRange *>(rangeAddress);
  const long length = send(engine, SCI_GETLENGTH);
  const long start = range->cpMin;
  const long end = range->cpMax == -1 ? length : range->cpMax;
  if (start < 0 || end < start || end > length)
    throw std::invalid_argument("a text range outside the document reached the real engine");
  return engine.SendScintilla(SCI_GETTEXTRANGE, start, end, range->lpstrText);
}

} // namespace

EngineEditControl::EngineEditControl() : engine_(std::make_unique<QsciScintillaBase>()) {
  send(*engine_, SCI_SETCODEPAGE, SC_CP_UTF8);
  window_ = createControlWindow("SortEngineEditControl", *this);
}

EngineEditControl::~EngineEditControl() {
  // After a reset of the stand-in the handle may name another window by now; that one stays.
  if (GetWindowLongPtrA(window_, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
    DestroyWindow(window_);
}

LRESULT EngineEditControl::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // No record is the engine's own to answer: it has nothing to translate.
  if (message == SCI_GETTEXTRANGE && lParam) return copyTextRange(*engine_, lParam);
  return send(*engine_, message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

void EngineEditControl::setText(std::string_view text) {
  send(*engine_, SCI_CLEARALL);
  send(*engine_, SCI_APPENDTEXT, text.size(), reinterpret_cast<long>(text.data()));
  send(*engine_, SCI_EMPTYUNDOBUFFER);
  send(*engine_, SCI_SETSEL, 0, 0);
  send(*engine_, SCI_SETTARGETSTART, 0);
  send(*engine_, SCI_SETTARGETEND, 0);
}

std::string EngineEditControl::text() const {
  std::string bytes(static_cast<std::size_t>(send(*engine_, SCI_GETLENGTH)) + 1, '\0');
  engine_->SendScintilla(SCI_GETTEXTRANGE, 0L, static_cast<long>(bytes.size() - 1), bytes.data());
  bytes.pop_back();
  return bytes;
}
