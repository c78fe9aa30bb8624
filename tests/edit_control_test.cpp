// The in-memory edit control answers as the real engine does: lines, columns, text ranges, target
// replacement and undo.
#include "hosts/editcontrol/edit_messages.h"
#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/edit_window.h"
#include "module/sort/sort_lines.h"
#include "module/sort/sort_options.h"
#include "tests/guarded_bytes.h"
#include "tests/test_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Position = MemoryEditControl::Position;

LRESULT send(MemoryEditControl &control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return control.handleMessage(message, wParam, lParam);
}

WPARAM at(Position position) { return static_cast<WPARAM>(position); }

// The control's two ways to hold a document: its own copy, with a zero byte after it as every
// std::string has, or bytes lent to it that end right before a guard page, as a mapped file whose
// size is a multiple of the page size does. Only the second shows a read one byte too far.
enum class Holding { owned, lentToPageEnd };
constexpr Holding holdings[] = {Holding::owned, Holding::lentToPageEnd};

const char *nameOf(Holding holding) { return holding == Holding::owned ? "owned" : "lent"; }

// The control holding `text` in the given way; `lent` keeps the lent bytes alive.
void hold(MemoryEditControl &control, const std::string &text, Holding holding,
          std::optional<GuardedBytes> &lent) {
  if (holding == Holding::owned) {
    control.setText(text);
    return;
  }
  lent.emplace(text);
  control.borrowText(lent->view());
}

struct LineCase {
  std::string text;
  std::vector<Position> starts;
};

TEST(MemoryEditControl, EndsLinesAfterLfCrAndCrLf) {
  const LineCase cases[] = {
      {"", {0}},
      {"abc", {0}},
      {"a\nb", {0, 2}},
      {"a\n", {0, 2}},
      {"a\r\nb\r\n", {0, 3, 6}},
      {"a\rb\r", {0, 2, 4}},
      {"\r\r\n\n\r", {0, 1, 3, 4, 5}},
      {"a\0\nb"s, {0, 3}},
      // Line ends before, across and after eight-byte boundaries, and long stretches without.
      {"abcdefg\r\nhijklmnopqrstuvwxyz\n0123456\rABCDEFGHIJKLMNOP\r\r\nq", {0, 9, 29, 37, 54, 56}},
      {"abcdefghijklmnopqrstuvw\r", {0, 24}},
  };
  for (const LineCase &c : cases)
    for (Holding holding : holdings) {
      MemoryEditControl control;
      std::optional<GuardedBytes> lent;
      hold(control, c.text, holding, lent);
      const std::string where = visible(c.text) + ", " + nameOf(holding);
      const auto lines = static_cast<Position>(c.starts.size());
      EXPECT_EQ(send(control, SCI_GETLINECOUNT), lines) << where;
      for (Position line = 0; line < lines; ++line)
        EXPECT_EQ(send(control, SCI_POSITIONFROMLINE, at(line)), c.starts[line]) << where;
      EXPECT_EQ(send(control, SCI_POSITIONFROMLINE, at(lines)), control.length()) << where;
      EXPECT_EQ(send(control, SCI_POSITIONFROMLINE, at(lines + 1)), -1) << where;
      for (Position line = 0; line < lines; ++line) {
        const Position end = line + 1 < lines ? c.starts[line + 1] : control.length() + 1;
        for (Position position = c.starts[line]; position < end; ++position)
          EXPECT_EQ(send(control, SCI_LINEFROMPOSITION, at(position)), line)
              << where << " at " << position;
      }
    }
}

TEST(MemoryEditControl, ClampsLineLookUpsToTheDocument) {
  MemoryEditControl control;
  control.setText("a\nb\nc");
  EXPECT_EQ(send(control, SCI_LINEFROMPOSITION, at(-5)), 0);
  EXPECT_EQ(send(control, SCI_LINEFROMPOSITION, at(1000)), 2);
  control.setSelection(3, 4);
  // A negative line means the line of the selection start.
  EXPECT_EQ(send(control, SCI_POSITIONFROMLINE, at(-1)), 2);
}

struct ColumnCase {
  std::string text;
  Position position;
  int tabWidth;
  Position column;
  bool utf8 = true;
};

TEST(MemoryEditControl, CountsColumnsWithTabsAndCharacters) {
  const ColumnCase cases[] = {
      {"abc", 2, 8, 2},
      {"\tx", 1, 8, 8},
      {"ab\tx", 3, 8, 8},
      {"ab\tx", 3, 4, 4},
      {"abcd\tx", 5, 4, 8},
      {"\t\tx", 2, 3, 6},
      {"x\ny\tz", 4, 8, 8},
      {"\xC3\xA9x", 2, 8, 1},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80x", 7, 8, 2},
      {"\xC3\xA9x", 2, 8, 2, false},
      {"\xC3x", 1, 8, 1},
      {"\xA9\xA9x", 2, 8, 2},
      {"\xE0\x80\x80x", 3, 8, 3},
      {"\xED\xA0\x80x", 3, 8, 3},
      {"\xEF\xBF\xBEx", 3, 8, 3},
      {"\xC3\xA9", 1, 8, 1},
      {"ab\r\ncd", 3, 8, 2},
      {"abc", 99, 8, 3},
      {"a\0b"s, 3, 8, 3},
      // A character cut short by the document's end is a byte each.
      {"a\xE2\x82", 3, 8, 3},
      {"\xF0\x9F\x98", 3, 8, 3},
  };
  for (const ColumnCase &c : cases)
    for (Holding holding : holdings) {
      MemoryEditControl control;
      std::optional<GuardedBytes> lent;
      hold(control, c.text, holding, lent);
      send(control, SCI_SETTABWIDTH, at(c.tabWidth));
      send(control, SCI_SETCODEPAGE, c.utf8 ? SC_CP_UTF8 : 0);
      EXPECT_EQ(send(control, SCI_GETCOLUMN, at(c.position)), c.column)
          << visible(c.text) << " at " << c.position << ", tab width " << c.tabWidth << ", "
          << nameOf(holding);
    }
}

TEST(MemoryEditControl, CopiesTextRangesWithAZeroByte) {
  MemoryEditControl control;
  control.setText("ab\0cd\r\nef"s);
  std::string buffer(8, '#');
  Sci_TextRange range{1, 5, buffer.data()};
  EXPECT_EQ(send(control, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 4);
  EXPECT_EQ(buffer, "b\0cd\0###"s);
  range = {7, -1, buffer.data()};
  EXPECT_EQ(send(control, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 2);
  EXPECT_EQ(buffer.substr(0, 3), "ef\0"s);
  // Outside the document nothing is copied, but the zero still goes after the range's 15 bytes.
  buffer.assign(16, '#');
  range = {5, 20, buffer.data()};
  send(control, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(buffer, "###############\0"s);
  // Backwards: nothing at all.
  buffer.assign(8, '#');
  range = {5, 2, buffer.data()};
  EXPECT_EQ(send(control, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(buffer, "########");
}

TEST(MemoryEditControl, ReplacesTheTargetAndMovesTheSelection) {
  MemoryEditControl control;
  control.setText("one\ntwo\nthree\n");
  control.setSelection(9, 2);
  send(control, SCI_SETTARGETSTART, 4);
  send(control, SCI_SETTARGETEND, 8);
  const std::string inserted = "2\0"s;
  EXPECT_EQ(
      send(control, SCI_REPLACETARGET, inserted.size(), reinterpret_cast<LPARAM>(inserted.data())),
      2);
  EXPECT_EQ(control.text(), "one\n2\0three\n"s);
  EXPECT_EQ(control.replacementCount(), 1);
  EXPECT_EQ(send(control, SCI_GETTARGETEND), 6);
  EXPECT_EQ(send(control, SCI_GETLINECOUNT), 3);
  EXPECT_EQ(control.anchor(), 7);
  EXPECT_EQ(control.caret(), 2);
  // A target that starts outside the document changes nothing and is no failure: the control
  // answers it as any replacement and its status stays clear.
  for (const Position outside : {-1, 13}) {
    send(control, SCI_SETTARGETSTART, at(outside));
    send(control, SCI_SETTARGETEND, at(outside));
    EXPECT_EQ(send(control, SCI_REPLACETARGET, 1, reinterpret_cast<LPARAM>("x")), 1) << outside;
    EXPECT_EQ(control.text(), "one\n2\0three\n"s) << outside;
    EXPECT_EQ(send(control, SCI_GETSTATUS), 0) << outside;
  }
}

TEST(MemoryEditControl, UndoesOneGroupAsOneStep) {
  MemoryEditControl control;
  const std::string original = "b\r\na\0\r\nc"s;
  control.setText(original);
  // An end without a beginning is ignored: it must not leave the group below unopened.
  send(control, SCI_ENDUNDOACTION);
  send(control, SCI_BEGINUNDOACTION);
  for (int i = 0; i < 3; ++i) {
    send(control, SCI_SETTARGETSTART, 0);
    send(control, SCI_SETTARGETEND, 1);
    send(control, SCI_REPLACETARGET, 3, reinterpret_cast<LPARAM>("xyz"));
  }
  send(control, SCI_ENDUNDOACTION);
  send(control, SCI_APPENDTEXT, 2, reinterpret_cast<LPARAM>("!!"));
  EXPECT_EQ(control.text(), "xyzyzyz\r\na\0\r\nc!!"s);
  send(control, SCI_UNDO);
  EXPECT_EQ(control.text(), "xyzyzyz\r\na\0\r\nc"s);
  send(control, SCI_UNDO);
  EXPECT_EQ(visible(control.text()), visible(original));
  EXPECT_EQ(send(control, SCI_GETLINECOUNT), 3);
  EXPECT_EQ(send(control, SCI_CANUNDO), 0);
  EXPECT_EQ(control.replacementCount(), 3) << "only the target's replacements count";
}

TEST(MemoryEditControl, KeepsNoUndoWhenTheHostTurnsItOff) {
  MemoryEditControl control;
  control.setText("abc");
  send(control, SCI_SETUNDOCOLLECTION, 0);
  send(control, SCI_APPENDTEXT, 1, reinterpret_cast<LPARAM>("d"));
  EXPECT_EQ(control.text(), "abcd");
  EXPECT_EQ(send(control, SCI_CANUNDO), 0);
}

// Without undo the new text goes into the old text's storage; the result must not tell.
TEST(MemoryEditControl, ReplacesTheWholeDocumentWithoutUndo) {
  MemoryEditControl control;
  control.setText("one\ntwo\nthree\n");
  send(control, SCI_SETUNDOCOLLECTION, 0);
  const std::string longer = "a much longer first line\r\nsecond\r\n";
  send(control, SCI_SETTARGETSTART, 0);
  send(control, SCI_SETTARGETEND, at(control.length()));
  send(control, SCI_REPLACETARGET, longer.size(), reinterpret_cast<LPARAM>(longer.data()));
  EXPECT_EQ(visible(control.text()), visible(longer));
  EXPECT_EQ(send(control, SCI_GETLINECOUNT), 3);
  EXPECT_EQ(send(control, SCI_POSITIONFROMLINE, 1), 26);
  // The replacement may be the document's own bytes.
  const auto *own = reinterpret_cast<const char *>(send(control, SCI_GETCHARACTERPOINTER));
  send(control, SCI_SETTARGETSTART, 0);
  send(control, SCI_SETTARGETEND, at(control.length()));
  send(control, SCI_REPLACETARGET, 8, reinterpret_cast<LPARAM>(own + 26));
  EXPECT_EQ(visible(control.text()), visible("second\r\n"));
  EXPECT_EQ(send(control, SCI_GETLINECOUNT), 2);
  EXPECT_EQ(send(control, SCI_CANUNDO), 0);
}

// A host may lend the document, as the command-line host lends a file mapped into memory: the
// control answers from the lent bytes, never writes to them, and copies them at the first change,
// whichever way it changes.
TEST(MemoryEditControl, AnswersFromALentDocumentAndCopiesItAtTheFirstChange) {
  const std::string lent = "b\tz\r\nc\na\n";
  const std::string unchanged = lent;
  for (bool undo : {true, false})
    for (Position start : {0, 5}) {
      MemoryEditControl control;
      control.borrowText(lent);
      send(control, SCI_SETUNDOCOLLECTION, undo ? 1 : 0);
      EXPECT_EQ(send(control, SCI_GETLENGTH), 9);
      EXPECT_EQ(send(control, SCI_LINEFROMPOSITION, 6), 1);
      EXPECT_EQ(send(control, SCI_GETCOLUMN, 2), 8);
      char copied[4] = {};
      Sci_TextRange range{5, 8, copied};
      send(control, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
      EXPECT_EQ(std::string(copied), "c\na");
      const std::string inserted = "sorted\n";
      send(control, SCI_SETTARGETSTART, at(start));
      send(control, SCI_SETTARGETEND, at(control.length()));
      send(control, SCI_REPLACETARGET, inserted.size(), reinterpret_cast<LPARAM>(inserted.data()));
      const std::string expected = lent.substr(0, static_cast<std::size_t>(start)) + inserted;
      EXPECT_EQ(visible(control.text()), visible(expected));
      EXPECT_EQ(lent, unchanged) << "the control wrote into the lent bytes";
      const auto *zeroEnded =
          reinterpret_cast<const char *>(send(control, SCI_GETCHARACTERPOINTER));
      EXPECT_EQ(std::string(zeroEnded), expected);
      if (!undo) continue;
      send(control, SCI_UNDO);
      EXPECT_EQ(visible(control.text()), visible(lent)) << "from " << start;
    }
  // Its zero-ended pointer is a copy too: lent bytes need not end with a zero.
  MemoryEditControl control;
  control.borrowText(std::string_view(lent).substr(0, 3));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(send(control, SCI_GETCHARACTERPOINTER))),
            "b\tz");
  EXPECT_EQ(visible(control.text()), visible("b\tz"));
}

// Every question about the end of a lent document, and a sort of it, reads no byte past its end
// and gets the answers that the control's own copy gives.
TEST(MemoryEditControl, ReadsALentDocumentNoFurtherThanItsEnd) {
  const std::string documents[] = {"",           "b\na\r",      "b\r\na\r\n", "b\na",
                                   "b\n\ra\r\r", "c\tb\na\xC3", "b\na\0"s,    "bb\rab\rb"};
  for (const std::string &document : documents) {
    std::optional<GuardedBytes> lent;
    MemoryEditControl owned;
    MemoryEditControl borrowing;
    hold(owned, document, Holding::owned, lent);
    hold(borrowing, document, Holding::lentToPageEnd, lent);
    const Position end = owned.length();
    const auto answers = [end](MemoryEditControl &control) {
      std::string range(static_cast<std::size_t>(end) + 1, '#');
      Sci_TextRange all{0, -1, range.data()};
      std::string whole(static_cast<std::size_t>(end) + 1, '#');
      return std::vector<std::string>{
          std::to_string(send(control, SCI_GETLINECOUNT)),
          std::to_string(send(control, SCI_LINEFROMPOSITION, at(end))),
          std::to_string(
              send(control, SCI_POSITIONFROMLINE, at(send(control, SCI_GETLINECOUNT) - 1))),
          std::to_string(send(control, SCI_GETCOLUMN, at(end))),
          std::to_string(send(control, SCI_GETCHARAT, at(end - 1))),
          std::to_string(send(control, SCI_GETCHARAT, at(end))),
          std::to_string(send(control, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&all))) +
              range,
          std::to_string(
              send(control, SCI_GETTEXT, whole.size(), reinterpret_cast<LPARAM>(whole.data()))) +
              whole,
          reinterpret_cast<const char *>(send(control, SCI_GETCHARACTERPOINTER)),
      };
    };
    EXPECT_EQ(answers(borrowing), answers(owned)) << visible(document);
  }
  // The sort command asks about lines and columns, and copies the range, from the selection on.
  for (const std::string &document : documents)
    for (Position start : {Position{0}, Position{2}}) {
      std::string sorted[2];
      for (Holding holding : holdings) {
        TestHost host;
        std::optional<GuardedBytes> lent;
        hold(host.primary, document, holding, lent);
        host.primary.setSelection(start, host.primary.length());
        sortOptions.compareFromColumn = true;
        sortLines(true);
        sorted[holding == Holding::owned ? 0 : 1] = std::string(host.primary.text());
      }
      EXPECT_EQ(visible(sorted[1]), visible(sorted[0])) << visible(document) << " from " << start;
    }
}

// The answers at the edges of the messages a host sends: a byte above 0x7F comes back negative, as
// a char; a buffer too short for the text gets what fits and its zero; a tab width of 0 is
// refused; an emptied undo buffer has nothing to undo; a code page other than UTF-8 counts bytes.
TEST(MemoryEditControl, AnswersAtTheEdgesOfItsMessages) {
  MemoryEditControl control;
  control.setText("\xC3\xA9\tx\ny");
  EXPECT_EQ(send(control, SCI_GETCHARAT, 0), -0x3D);
  EXPECT_EQ(send(control, SCI_GETCHARAT, 5), 'y');
  EXPECT_EQ(send(control, SCI_GETCHARAT, 6), 0) << "past the end";

  std::string buffer(6, '#');
  EXPECT_EQ(send(control, SCI_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer.data())), 2);
  EXPECT_EQ(buffer, "\xC3\xA9\0###"s);
  EXPECT_EQ(send(control, SCI_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer.data())), 0);
  EXPECT_EQ(buffer, "\0\xA9\0###"s);

  send(control, SCI_SETTABWIDTH, 4);
  send(control, SCI_SETTABWIDTH, 0);
  EXPECT_EQ(send(control, SCI_GETTABWIDTH), 4);
  EXPECT_EQ(send(control, SCI_GETCOLUMN, 3), 4);

  send(control, SCI_SETCODEPAGE, 1252);
  EXPECT_EQ(send(control, SCI_GETCOLUMN, 2), 2) << "two bytes, two columns";
  send(control, SCI_SETCODEPAGE, SC_CP_UTF8);
  EXPECT_EQ(send(control, SCI_GETCOLUMN, 2), 1) << "one character";

  send(control, SCI_APPENDTEXT, 1, reinterpret_cast<LPARAM>("!"));
  EXPECT_EQ(send(control, SCI_CANUNDO), 1);
  send(control, SCI_EMPTYUNDOBUFFER);
  EXPECT_EQ(send(control, SCI_CANUNDO), 0);
  send(control, SCI_UNDO);
  EXPECT_EQ(control.text(), "\xC3\xA9\tx\ny!");
}

// Its window takes edit-control messages to the control and leaves a window's other traffic to the
// system, as the real engine's window does: Windows asks the views, top-level windows, whether the
// session may end, and the control's 0 for a message it does not know would say no.
TEST(MemoryEditControl, ItsWindowLeavesOrdinaryWindowMessagesToTheSystem) {
  MemoryEditControl control;
  control.setText("abc");
  const HWND window = createEditWindow(control);
  EXPECT_EQ(SendMessageA(window, SCI_GETLENGTH, 0, 0), 3);
  EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(SendMessageA(window, WM_COMMAND, 1, 0), 0) << "the system's answer to the rest";
  DestroyWindow(window);
}

TEST(MemoryEditControl, SelectsAnchorAndCaretInEitherOrder) {
  MemoryEditControl control;
  // A new control's selection lies in its empty document, where a host adding text finds it.
  EXPECT_EQ(send(control, SCI_GETANCHOR), 0);
  EXPECT_EQ(send(control, SCI_GETCURRENTPOS), 0);
  control.setText("abcdef");
  send(control, SCI_SETSEL, 5, 2);
  EXPECT_EQ(send(control, SCI_GETSELECTIONSTART), 2);
  EXPECT_EQ(send(control, SCI_GETSELECTIONEND), 5);
  EXPECT_EQ(send(control, SCI_GETANCHOR), 5);
  EXPECT_EQ(send(control, SCI_GETCURRENTPOS), 2);
  send(control, SCI_SETSEL, at(-1), 3);
  EXPECT_EQ(send(control, SCI_GETSELECTIONSTART), 3);
  EXPECT_EQ(send(control, SCI_GETSELECTIONEND), 3);
  send(control, SCI_SETSEL, 1, at(-1));
  EXPECT_EQ(send(control, SCI_GETSELECTIONEND), 6);
  send(control, SCI_SETSEL, 100, 200);
  EXPECT_EQ(send(control, SCI_GETSELECTIONSTART), 6);
}

// Positions are 32-bit on the wire, so a document of INT32_MAX bytes is the longest the control
// takes, handed over or lent. The bytes are never written nor read, so a string that long costs
// neither memory nor time (C++23's resize_and_overwrite, for which this file builds as C++23).
TEST(MemoryEditControl, TakesDocumentsAsLongAsPositionsReach) {
  constexpr auto longest = static_cast<std::size_t>(MemoryEditControl::maxLength);
  const struct {
    std::size_t length;
    bool taken;
  } cases[] = {{longest, true}, {longest + 1, false}};
  for (const auto &c : cases)
    for (Holding holding : holdings) {
      std::string bytes;
      bytes.resize_and_overwrite(c.length, [](char *, std::size_t length) { return length; });
      MemoryEditControl control;
      const auto load = [&] {
        if (holding == Holding::owned)
          control.setText(std::move(bytes));
        else
          control.borrowText(bytes);
      };
      const std::string where = std::to_string(c.length) + " bytes, " + nameOf(holding);
      if (!c.taken) {
        EXPECT_THROW(load(), std::length_error) << where;
        continue;
      }
      EXPECT_NO_THROW(load()) << where;
      EXPECT_EQ(send(control, SCI_GETLENGTH), MemoryEditControl::maxLength) << where;
    }
}

TEST(MemoryEditControl, LooksUpLinesOfALargeDocument) {
  constexpr Position lines = 2'000'000;
  std::string text;
  text.reserve(lines * 4);
  for (Position i = 0; i < lines; ++i) text += i % 2 ? "ab\n" : "c\r\n";
  MemoryEditControl control;
  control.setText(std::move(text));
  EXPECT_EQ(send(control, SCI_GETLINECOUNT), lines + 1);
  for (Position line : {Position{0}, Position{1}, lines / 2 + 1, lines - 1}) {
    const Position start = line / 2 * 6 + (line % 2) * 3;
    EXPECT_EQ(send(control, SCI_POSITIONFROMLINE, at(line)), start);
    EXPECT_EQ(send(control, SCI_LINEFROMPOSITION, at(start + 1)), line);
  }
}

} // namespace
