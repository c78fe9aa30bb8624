// An edit control held in memory that answers Scintilla messages as the real engine does, for the
// headless host and the tests: the document, its line index, a selection, a target and undo. A
// host that wants the replacement of the target elsewhere overrides replaceTarget.
#pragma once

#include "interface/platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MemoryEditControl {
public:
  using Position = std::ptrdiff_t;

  // Positions are 32-bit on the wire, so no document grows beyond this.
  static constexpr Position maxLength = INT32_MAX;

  virtual ~MemoryEditControl() = default;

  // Answers one message. Never throws: a message that runs out of memory changes nothing and
  // leaves SC_STATUS_BADALLOC for SCI_GETSTATUS, as the real engine does.
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  // Replaces the document without an undo step and forgets the undo history; caret and anchor
  // go to 0. Takes the bytes over without a copy. Throws std::length_error beyond maxLength.
  void setText(std::string text);
  // The same with bytes that stay the caller's, as a file mapped into memory does: they must
  // outlive the control's use of them, and the first change of the document copies them.
  void borrowText(std::string_view text);
  std::string_view text() const { return document_; }
  Position length() const { return static_cast<Position>(document_.size()); }
  Position lineCount() const;

  // Positions are clamped into the document; the anchor may lie on either side of the caret.
  void setSelection(Position anchor, Position caret);
  Position anchor() const { return anchor_; }
  Position caret() const { return caret_; }

  void setTabWidth(int width);
  void setUtf8(bool utf8) { utf8_ = utf8; }
  // A host that needs no undo history (the command-line host) saves a copy of every change.
  void setUndoCollection(bool collect);
  bool canUndo() const { return !undoSteps_.empty(); }
  // How many SCI_REPLACETARGET messages have changed the document; one that ran out of memory
  // changed nothing and is not counted. The module reports nothing, so a host tells from this
  // whether a sort command ran to its end.
  long replacementCount() const { return replacementCount_; }
  // Undoes the last step; false when there is none.
  bool undo();

  Position lineFromPosition(Position position) const;
  Position positionFromLine(Position line) const;
  Position column(Position position) const;

protected:
  // What SCI_REPLACETARGET does with its bytes, and its answer: here the target becomes
  // `replacement`, the target then spans it, and the replacement is counted. What it throws goes
  // to SCI_GETSTATUS, as from any message.
  virtual LRESULT replaceTarget(std::string_view replacement);
  Position targetStart() const { return targetStart_; }
  Position targetEnd() const { return targetEnd_; }

private:
  struct Change {
    Position position;
    std::string removed;
    Position insertedLength;
  };
  using UndoStep = std::vector<Change>;

  LRESULT answer(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT copyTextRange(LPARAM rangeAddress) const;
  LRESULT copyText(WPARAM length, LPARAM buffer) const;
  // Copies lent bytes into the control's own storage; the document stays as it is.
  void ownText();
  void setSelectionFromMessage(Position anchor, Position caret);
  Position clamp(Position position) const;
  std::size_t characterLength(std::size_t at) const;
  // Replaces [start, end) by the inserted bytes as one change and records it for undo.
  void replace(Position start, Position end, std::string_view inserted);
  // Replaces the text with strong exception safety: nothing changes unless everything succeeds.
  Change applyChange(Position start, Position end, std::string_view inserted, bool keepRemoved);
  void beginUndoGroup();
  void endUndoGroup();

  // The document: `owned_`, or bytes the host lends until the document first changes.
  std::string owned_;
  std::string_view document_;
  // The line index follows the text lazily: a host that loads, sorts and saves never needs it.
  // Builds it if the text changed since it was last built; false when memory for it is short.
  bool haveLineIndex() const noexcept;
  void forgetLineStarts() noexcept;
  mutable std::unique_ptr<std::uint32_t[]> lineStarts_;
  mutable std::size_t lineStartCount_ = 0;
  Position anchor_ = 0;
  Position caret_ = 0;
  Position targetStart_ = 0;
  Position targetEnd_ = 0;
  int tabWidth_ = 8;
  bool utf8_ = true;
  bool collectUndo_ = true;
  int undoGroupDepth_ = 0;
  bool undoGroupHasStep_ = false;
  std::vector<UndoStep> undoSteps_;
  int status_ = 0;
  long replacementCount_ = 0;
};
