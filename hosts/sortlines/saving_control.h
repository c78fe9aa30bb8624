// The edit control of sortlines: the in-memory one, except that the replacement a sort makes goes
// straight to the output, with the text around it, instead of into the document. Writing the
// result out is all this host does with it, and the document's storage is often the input file
// itself, mapped into memory, which a change would have to copy first.
#pragma once

#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/sortlines/file_io.h"

#include <string>

class SavingEditControl : public MemoryEditControl {
public:
  explicit SavingEditControl(Output &output) : output_(output) {}

  // As MemoryEditControl answers, but a replacement of a target inside the document is written
  // to the output; the document itself stays as it was, since nothing reads it again.
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  // How many replacements went to the output, and why writing one failed, if it did.
  int savedReplacements() const { return saved_; }
  const std::string &writeError() const { return writeError_; }

private:
  LRESULT save(Position count, const char *text);

  Output &output_;
  int saved_ = 0;
  std::string writeError_;
};
