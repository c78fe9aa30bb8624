// sortlines' edit control.
#include "hosts/sortlines/saving_control.h"

LRESULT SavingEditControl::replaceTarget(std::string_view replacement) {
  // A target outside the document is the control's own business, as it is everywhere else.
  if (targetStart() < 0 || targetEnd() < targetStart() || targetEnd() > length())
    return MemoryEditControl::replaceTarget(replacement);
  try {
    return save(replacement);
  } catch (...) {
    writeError_ = "out of memory";
    return 0;
  }
}

LRESULT SavingEditControl::save(std::string_view replacement) {
  ++saved_;
  const std::string_view document = text();
  const std::string_view pieces[] = {document.substr(0, static_cast<std::size_t>(targetStart())),
                                     replacement,
                                     document.substr(static_cast<std::size_t>(targetEnd()))};
  for (std::string_view piece : pieces)
    if (writeError_.empty()) output_.write(piece, writeError_);
  return static_cast<LRESULT>(replacement.size());
}
