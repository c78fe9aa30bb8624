// The in-memory edit control.
#include "hosts/editcontrol/memory_edit_control.h"

#include "common/byte_matches.h"
#include "hosts/editcontrol/edit_messages.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

using Position = MemoryEditControl::Position;

// Calls visit(start) for the start of every line but the first, in order, while it returns true.
// A line ends after LF, after CR LF, or after a CR that no LF follows. The text is read eight
// bytes at a time, each word giving the places of its CRs and LFs at once: a long document is
// mostly bytes that end no line.
template <class Visit>
void visitLineStarts(std::string_view text, Visit visit) {
  const std::size_t size = text.size();
  const auto endsAt = [&](std::size_t at) {
    if (text[at] == '\r' && at + 1 < size && text[at + 1] == '\n') return true;
    return visit(static_cast<std::uint32_t>(at + 1));
  };
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    for (std::uint64_t ends = bytewords::matches(word, '\n') | bytewords::matches(word, '\r');
         ends != 0; ends &= ends - 1)
      if (!endsAt(i + static_cast<std::size_t>(std::countr_zero(ends)) / 8)) return;
  }
  for (; i < size; ++i)
    if ((text[i] == '\n' || text[i] == '\r') && !endsAt(i)) return;
}

bool isTrailByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 character at the front of `bytes`, or 0 when there is none there.
// Surrogates, overlong forms, values past U+10FFFF and the non-characters count as invalid.
int validUtf8Length(const unsigned char *bytes, std::size_t available) {
  const unsigned char lead = bytes[0];
  const int width = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5 || width == 0 || available < static_cast<std::size_t>(width)) return 0;
  for (int i = 1; i < width; ++i)
    if (!isTrailByte(bytes[i])) return 0;
  const unsigned char second = bytes[1];
  if (width == 2) return 2;
  if (width == 3) {
    if (lead == 0xE0 && (second & 0xE0) == 0x80) return 0;
    if (lead == 0xED && (second & 0xE0) == 0xA0) return 0;
    if (lead == 0xEF && second == 0xBF && (bytes[2] == 0xBE || bytes[2] == 0xBF)) return 0;
    if (lead == 0xEF && second == 0xB7 && bytes[2] >= 0x90 && bytes[2] <= 0xAF) return 0;
    return 3;
  }
  if ((second & 0x0F) == 0x0F && bytes[2] == 0xBF && (bytes[3] == 0xBE || bytes[3] == 0xBF))
    return 0;
  if (lead == 0xF4 && second > 0x8F) return 0;
  if (lead == 0xF0 && (second & 0xF0) == 0x80) return 0;
  return 4;
}

// Where a position lands after [start, start + length) is deleted, and after bytes are inserted
// at start: positions inside the deletion go to its start, positions after shift.
Position afterDeletion(Position position, Position start, Position length) {
  if (position <= start) return position;
  return position > start + length ? position - length : start;
}

Position afterInsertion(Position position, Position start, Position length) {
  return position > start ? position + length : position;
}

template <class Vector>
void makeRoomForOne(Vector &vector) {
  if (vector.size() == vector.capacity())
    vector.reserve(std::max<std::size_t>(4, vector.size() * 2));
}

Position signedArgument(WPARAM value) { return static_cast<Position>(static_cast<LPARAM>(value)); }

} // namespace

LRESULT MemoryEditControl::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  try {
    return answer(message, wParam, lParam);
  } catch (const std::bad_alloc &) {
    status_ = SC_STATUS_BADALLOC;
  } catch (...) {
    status_ = 1;
  }
  return 0;
}

LRESULT MemoryEditControl::answer(UINT message, WPARAM wParam, LPARAM lParam) {
  const Position position = signedArgument(wParam);
  const char *text = reinterpret_cast<const char *>(lParam);
  switch (message) {
  case SCI_GETLENGTH:
    return length();
  case SCI_GETSELECTIONSTART:
    return std::min(anchor_, caret_);
  case SCI_GETSELECTIONEND:
    return std::max(anchor_, caret_);
  case SCI_LINEFROMPOSITION:
    return lineFromPosition(position);
  case SCI_POSITIONFROMLINE:
    return positionFromLine(position < 0 ? lineFromPosition(std::min(anchor_, caret_)) : position);
  case SCI_GETTEXTRANGE:
    return copyTextRange(lParam);
  case SCI_GETCOLUMN:
    return column(position);
  case SCI_BEGINUNDOACTION:
    beginUndoGroup();
    return 0;
  case SCI_ENDUNDOACTION:
    endUndoGroup();
    return 0;
  case SCI_SETTARGETSTART:
    targetStart_ = position;
    return 0;
  case SCI_SETTARGETEND:
    targetEnd_ = position;
    return 0;
  case SCI_GETTARGETSTART:
    return targetStart_;
  case SCI_GETTARGETEND:
    return targetEnd_;
  case SCI_REPLACETARGET: {
    const Position count = position < 0 ? static_cast<Position>(std::strlen(text)) : position;
    return replaceTarget({text, static_cast<std::size_t>(count)});
  }
  case SCI_ADDTEXT: {
    // As the real control: no string adds nothing, whatever its count.
    if (!text) return 0;
    const Position at = caret_;
    replace(at, at, {text, static_cast<std::size_t>(position)});
    setSelection(at + position, at + position);
    return 0;
  }
  case SCI_APPENDTEXT:
    replace(length(), length(), {text, static_cast<std::size_t>(position)});
    return 0;
  case SCI_CLEARALL:
    replace(0, length(), {});
    setSelection(0, 0);
    return 0;
  case SCI_SETTEXT:
    // As the real control: no string changes nothing, and a text taken answers 1.
    if (!text) return 0;
    replace(0, length(), text);
    setSelection(0, 0);
    return 1;
  case SCI_GETTEXT:
    return copyText(wParam, lParam);
  case SCI_GETCHARAT:
    return position >= 0 && position < length() ? static_cast<signed char>(document_[position]) : 0;
  case SCI_GETCURRENTPOS:
    return caret_;
  case SCI_GETANCHOR:
    return anchor_;
  case SCI_SETSEL:
    setSelectionFromMessage(position, static_cast<Position>(lParam));
    return 0;
  case SCI_SETANCHOR:
    setSelection(position, caret_);
    return 0;
  case SCI_SETCURRENTPOS:
    setSelection(anchor_, position);
    return 0;
  case SCI_GETLINECOUNT:
    return lineCount();
  case SCI_UNDO:
    undo();
    return 0;
  case SCI_CANUNDO:
    return canUndo() ? 1 : 0;
  case SCI_EMPTYUNDOBUFFER:
    undoSteps_.clear();
    return 0;
  case SCI_SETUNDOCOLLECTION:
    setUndoCollection(wParam != 0);
    return 0;
  case SCI_SETTABWIDTH:
    setTabWidth(static_cast<int>(position));
    return 0;
  case SCI_GETTABWIDTH:
    return tabWidth_;
  case SCI_SETCODEPAGE:
    utf8_ = static_cast<int>(wParam) == SC_CP_UTF8;
    return 0;
  case SCI_GETSTATUS:
    return status_;
  case SCI_GETCHARACTERPOINTER:
    // Zero-ended, as the real control's is: lent bytes need not be.
    ownText();
    return reinterpret_cast<LRESULT>(owned_.c_str());
  default:
    return 0;
  }
}

// As the real control: cpMax -1 means the document's end; a range outside the document copies
// nothing but still gets its zero byte. A range that ends before it starts gets nothing at all,
// where the real control would write in front of the buffer.
LRESULT MemoryEditControl::copyTextRange(LPARAM rangeAddress) const {
  auto *range = reinterpret_cast<Sci_TextRange *>(rangeAddress);
  if (!range) return 0;
  const Position start = range->cpMin;
  const Position end = range->cpMax == -1 ? length() : range->cpMax;
  const Position count = end - start;
  if (count < 0) return 0;
  if (count > 0 && start >= 0 && end <= length())
    std::memcpy(range->lpstrText, document_.data() + start, static_cast<std::size_t>(count));
  range->lpstrText[count] = '\0';
  return count;
}

LRESULT MemoryEditControl::copyText(WPARAM capacity, LPARAM buffer) const {
  if (!buffer) return length() + 1;
  if (capacity == 0) return 0;
  const std::size_t count = std::min<std::size_t>(capacity - 1, document_.size());
  char *out = reinterpret_cast<char *>(buffer);
  std::memcpy(out, document_.data(), count);
  out[count] = '\0';
  return static_cast<LRESULT>(count);
}

void MemoryEditControl::setText(std::string text) {
  if (text.size() > static_cast<std::size_t>(maxLength))
    throw std::length_error("document longer than an edit control can address");
  owned_ = std::move(text);
  document_ = owned_;
  forgetLineStarts();
  undoSteps_.clear();
  anchor_ = caret_ = targetStart_ = targetEnd_ = 0;
}

void MemoryEditControl::ownText() {
  if (document_.data() == owned_.data()) return;
  owned_.assign(document_);
  document_ = owned_;
}

void MemoryEditControl::borrowText(std::string_view text) {
  setText(std::string());
  if (text.size() > static_cast<std::size_t>(maxLength))
    throw std::length_error("document longer than an edit control can address");
  document_ = text;
}

Position MemoryEditControl::clamp(Position position) const {
  return std::clamp<Position>(position, 0, length());
}

void MemoryEditControl::setSelection(Position anchor, Position caret) {
  anchor_ = clamp(anchor);
  caret_ = clamp(caret);
}

// A negative caret means the document's end, a negative anchor means no selection.
void MemoryEditControl::setSelectionFromMessage(Position anchor, Position caret) {
  if (caret < 0) caret = length();
  if (anchor < 0) anchor = caret;
  setSelection(anchor, caret);
}

void MemoryEditControl::setTabWidth(int width) {
  if (width > 0) tabWidth_ = width;
}

void MemoryEditControl::setUndoCollection(bool collect) { collectUndo_ = collect; }

Position MemoryEditControl::lineFromPosition(Position position) const {
  if (position <= 0) return 0;
  if (position >= length()) return lineCount() - 1;
  const auto at = static_cast<std::uint32_t>(position);
  if (haveLineIndex()) {
    const std::uint32_t *starts = lineStarts_.get();
    const auto after = std::upper_bound(starts, starts + lineStartCount_, at);
    return static_cast<Position>(after - starts) - 1;
  }
  Position line = 0;
  visitLineStarts(document_, [&](std::uint32_t start) { return start <= at && ++line; });
  return line;
}

Position MemoryEditControl::positionFromLine(Position line) const {
  if (line <= 0) return 0;
  if (line > lineCount()) return -1;
  if (line == lineCount()) return length();
  if (haveLineIndex()) return lineStarts_[static_cast<std::size_t>(line)];
  Position seen = 0;
  Position found = 0;
  visitLineStarts(document_, [&](std::uint32_t start) {
    found = start;
    return ++seen < line;
  });
  return found;
}

Position MemoryEditControl::lineCount() const {
  if (haveLineIndex()) return static_cast<Position>(lineStartCount_);
  Position count = 1;
  visitLineStarts(document_, [&count](std::uint32_t) { return ++count > 0; });
  return count;
}

// The index is memory the control can do without: when there is none for it, the questions are
// answered by walking the text instead. Slow, but a wrong answer would have the sort command
// replace the wrong lines.
bool MemoryEditControl::haveLineIndex() const noexcept {
  if (lineStarts_) return true;
  std::size_t count = 1;
  visitLineStarts(document_, [&count](std::uint32_t) { return ++count > 0; });
  std::unique_ptr<std::uint32_t[]> starts(new (std::nothrow) std::uint32_t[count]);
  if (!starts) return false;
  std::size_t filled = 0;
  starts[filled++] = 0;
  visitLineStarts(document_, [&](std::uint32_t start) {
    starts[filled++] = start;
    return true;
  });
  lineStarts_ = std::move(starts);
  lineStartCount_ = count;
  return true;
}

void MemoryEditControl::forgetLineStarts() noexcept {
  lineStarts_.reset();
  lineStartCount_ = 0;
}

std::size_t MemoryEditControl::characterLength(std::size_t at) const {
  if (!utf8_) return 1;
  const auto *bytes = reinterpret_cast<const unsigned char *>(document_.data()) + at;
  const int width = validUtf8Length(bytes, document_.size() - at);
  return width == 0 ? 1 : static_cast<std::size_t>(width);
}

// Tabs go to the next multiple of the tab width, a UTF-8 character counts once, and the count
// stops at the line's end.
Position MemoryEditControl::column(Position position) const {
  Position result = 0;
  const Position end = std::min(position, length());
  for (Position i = positionFromLine(lineFromPosition(position)); i < end;) {
    const char byte = document_[static_cast<std::size_t>(i)];
    if (byte == '\r' || byte == '\n') return result;
    if (byte == '\t') {
      result = (result / tabWidth_ + 1) * tabWidth_;
      ++i;
      continue;
    }
    ++result;
    i += static_cast<Position>(characterLength(static_cast<std::size_t>(i)));
  }
  return result;
}

LRESULT MemoryEditControl::replaceTarget(std::string_view replacement) {
  replace(targetStart_, targetEnd_, replacement);
  const auto count = static_cast<Position>(replacement.size());
  targetEnd_ = targetStart_ + count;
  ++replacementCount_;
  return count;
}

void MemoryEditControl::replace(Position start, Position end, std::string_view inserted) {
  // Like the real control, a deletion that does not lie inside the document deletes nothing, and
  // an insertion outside it inserts nothing.
  if (start < 0 || start > length()) return;
  if (end < start || end > length()) end = start;
  if (end == start && inserted.empty()) return;
  const bool joinsOpenStep = undoGroupDepth_ > 0 && undoGroupHasStep_;
  UndoStep newStep;
  if (collectUndo_) {
    // Room for the record first, so that recording cannot fail once the text has changed.
    if (joinsOpenStep) {
      makeRoomForOne(undoSteps_.back());
    } else {
      makeRoomForOne(undoSteps_);
      makeRoomForOne(newStep);
    }
  }
  Change change = applyChange(start, end, inserted, collectUndo_);
  if (!collectUndo_) return;
  if (joinsOpenStep) {
    undoSteps_.back().push_back(std::move(change));
    return;
  }
  newStep.push_back(std::move(change));
  undoSteps_.push_back(std::move(newStep));
  if (undoGroupDepth_ > 0) undoGroupHasStep_ = true;
}

MemoryEditControl::Change MemoryEditControl::applyChange(Position start, Position end,
                                                         std::string_view inserted,
                                                         bool keepRemoved) {
  const auto from = static_cast<std::size_t>(start);
  const auto removedLength = static_cast<std::size_t>(end - start);
  const std::size_t newLength = document_.size() - removedLength + inserted.size();
  if (newLength > static_cast<std::size_t>(maxLength))
    throw std::length_error("document longer than an edit control can address");
  const bool whole = from == 0 && removedLength == document_.size();
  const bool lent = document_.data() != owned_.data();
  std::string removed;
  if (whole && !keepRemoved) {
    // Nothing of the old text is kept, so the new one goes into its storage: a long document
    // needs no fresh memory, which costs more than the copy.
    owned_.assign(inserted);
  } else {
    std::string next;
    next.reserve(newLength);
    next.append(document_.substr(0, from))
        .append(inserted)
        .append(document_.substr(from + removedLength));
    // When the whole document goes, the old text itself becomes the undo record: no copy.
    if (keepRemoved && !whole) removed.assign(document_.substr(from, removedLength));
    if (keepRemoved && whole) removed = lent ? std::string(document_) : std::move(owned_);
    owned_ = std::move(next);
  }
  document_ = owned_;
  forgetLineStarts();
  const auto insertedLength = static_cast<Position>(inserted.size());
  for (Position *position : {&anchor_, &caret_})
    *position = afterInsertion(afterDeletion(*position, start, end - start), start, insertedLength);
  return Change{start, std::move(removed), insertedLength};
}

void MemoryEditControl::beginUndoGroup() {
  if (undoGroupDepth_++ == 0) undoGroupHasStep_ = false;
}

void MemoryEditControl::endUndoGroup() {
  if (undoGroupDepth_ > 0) --undoGroupDepth_;
}

bool MemoryEditControl::undo() {
  if (undoSteps_.empty()) return false;
  const UndoStep step = std::move(undoSteps_.back());
  undoSteps_.pop_back();
  for (auto change = step.rbegin(); change != step.rend(); ++change)
    applyChange(change->position, change->position + change->insertedLength, change->removed,
                false);
  const Position caret = step.front().position + static_cast<Position>(step.front().removed.size());
  setSelection(caret, caret);
  return true;
}
