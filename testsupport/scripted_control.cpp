// The scripted edit control.
#include "testsupport/scripted_control.h"

#include "hosts/parts/window_with_data.h"

#include <cstring>

namespace {

// The class name under which the control's window is created.
constexpr const char *className = "SortScriptedEditControl";

} // namespace

ScriptedControl::ScriptedControl() : window_(createWindowWithData(className, procedure, this)) {}

ScriptedControl::~ScriptedControl() { DestroyWindow(window_); }

LRESULT CALLBACK ScriptedControl::procedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  // A window whose user data does not hold the control gets the default procedure, so its messages
  // are neither logged nor answered by the document.
  auto *control = reinterpret_cast<ScriptedControl *>(GetWindowLongPtrA(window, GWLP_USERDATA));
  return control ? control->receive(message, wParam, lParam)
                 : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT ScriptedControl::receive(UINT message, WPARAM wParam, LPARAM lParam) {
  ReceivedMessage arrived;
  arrived.message = message;
  arrived.wParam = wParam;
  arrived.lParam = lParam;
  log_.push_back(std::move(arrived));
  // The log may grow while the hook runs, so the entry is found again by its place.
  const std::size_t entry = log_.size() - 1;
  // The hook sees each message before any buffer is filled or the document acts on it.
  const std::optional<LRESULT> answer = hook_ ? hook_(message, wParam) : std::nullopt;
  ReceivedMessage &received = log_[entry];
  // A text-range request with a record never reaches the document as a message: copyRange fills
  // its buffer as the fill says, and the answer is the hook's or 0, never the document's count.
  if (message == SCI_GETTEXTRANGE && lParam) {
    copyRange(received);
    return received.answer = answer.value_or(0);
  }
  // The bytes are kept, wParam of them, even when a hook answers and so the document never applies
  // them.
  if (message == SCI_REPLACETARGET && lParam)
    received.replacement.assign(reinterpret_cast<const char *>(lParam), wParam);
  // A hook's answer stands in for the document's, and the document is then left untouched by that
  // message.
  received.answer = answer ? *answer : document_.handleMessage(message, wParam, lParam);
  return received.answer;
}

void ScriptedControl::copyRange(ReceivedMessage &received) {
  received.range = *reinterpret_cast<const Sci_TextRange *>(received.lParam);
  const long long count = static_cast<long long>(received.range.cpMax) - received.range.cpMin;
  // A negative or oversized range, or no buffer, leaves offered and copied empty. For cpMin 10 and
  // cpMax 14, count is 4 and the buffer's five bytes, the zero's place at index 4 included, are
  // read and filled.
  if (count < 0 || count > largestRange || !received.range.lpstrText) return;
  char *buffer = received.range.lpstrText;
  const auto size = static_cast<std::size_t>(count) + 1;
  received.offered.assign(buffer, size);
  switch (fill_) {
  case Fill::document:
    document_.handleMessage(SCI_GETTEXTRANGE, 0, received.lParam);
    break;
  case Fill::nothing:
    break;
  case Fill::zeroOnly:
    buffer[count] = '\0';
    break;
  case Fill::garbage:
    // An empty garbage string writes nothing, the same as Fill::nothing.
    for (std::size_t i = 0; i < size && !garbage_.empty(); ++i)
      buffer[i] = garbage_[i % garbage_.size()];
    break;
  }
  received.copied.assign(buffer, size);
}
