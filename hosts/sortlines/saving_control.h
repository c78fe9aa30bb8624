// The edit control of sortlines: the in-memory one, except that the replacement a sort makes goes
// straight to the output, with the text around it, instead of into the document. Writing the
// result out is all this host does with it, and the document's storage is often the input file
// itself, mapped into memory, which a change would have to copy first.
#pragma once

#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/sortlines/file_io.h"

#include <string>
#include <string_view>

class SavingEditControl : public MemoryEditControl {
public:
  explicit SavingEditControl(Output &output) : output_(output) {}

  // How many replacements went to the output, and why writing one failed, if it did.
  int savedReplacements() const { return saved_; }
  const std::string &writeError() const { return writeError_; }

protected:
  // A replacement of a target inside the document is written to the output; the document itself
  // stays as it was, since nothing reads it again.
  LRESULT replaceTarget(std::string_view replacement) override;

private:
  LRESULT save(std::string_view replacement);

  Output &output_;
  int saved_ = 0;
  std::string writeError_;
};
