// sortlines' edit control.
#include "hosts/sortlines/saving_control.h"

#include "hosts/editcontrol/edit_messages.h"

#include <cstring>
#include <string_view>

LRESULT SavingEditControl::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message != SCI_REPLACETARGET)
    return MemoryEditControl::handleMessage(message, wParam, lParam);
  const auto text = reinterpret_cast<const char *>(lParam);
  const auto count = static_cast<Position>(static_cast<LPARAM>(wParam));
  try {
    return save(count < 0 ? static_cast<Position>(std::strlen(text)) : count, text);
  } catch (...) {
    writeError_ = "out of memory";
    return 0;
  }
}

LRESULT SavingEditControl::save(Position count, const char *text) {
  const auto start =
      static_cast<Position>(MemoryEditControl::handleMessage(SCI_GETTARGETSTART, 0, 0));
  const auto end = static_cast<Position>(MemoryEditControl::handleMessage(SCI_GETTARGETEND, 0, 0));
  // A target outside the document is the control's own business, as it is everywhere else.
  if (start < 0 || end < start || end > length())
    return MemoryEditControl::handleMessage(SCI_REPLACETARGET, static_cast<WPARAM>(count),
                                            reinterpret_cast<LPARAM>(text));
  ++saved_;
  const std::string_view document = this->text();
  const std::string_view pieces[] = {document.substr(0, static_cast<std::size_t>(start)),
                                     {text, static_cast<std::size_t>(count)},
                                     document.substr(static_cast<std::size_t>(end))};
  for (std::string_view piece : pieces)
    if (writeError_.empty()) output_.write(piece, writeError_);
  return count;
}
