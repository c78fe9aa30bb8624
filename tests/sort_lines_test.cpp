// The sort command end to end on in-memory edit controls: the range, the line endings, the
// options, the exact messages of a run (testsupport/run_messages.h) and undo.
#include "module/sort/sort_lines.h"

#include "interface/messages.h"
#include "module/sort/sort_options.h"
#include "standin/recorder.h"
#include "tests/sort_cases.h"
#include "tests/test_host.h"
#include "testsupport/run_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(SortLines, SortsEachCase) {
  for (const SortCase &c : sortCases) {
    TestHost host;
    // sortOptions is global and outlives each TestHost, so every case sets both flags it reads
    // rather than inheriting the previous case's values.
    sortOptions.caseSensitive = c.caseSensitive;
    sortOptions.compareFromColumn = c.fromColumn;
    host.primary.setTabWidth(c.tabWidth);
    host.load(c.document, c.anchor, c.caret);
    sortLines(c.ascending);
    EXPECT_EQ(visible(host.primary.text()), visible(c.expected)) << c.name;
  }
}

// With currentView set to 7, the run sorts only the secondary control, which load filled; the
// primary's text, set directly, must stay as it was.
TEST(SortLines, WorksOnTheSecondaryViewAlone) {
  TestHost host;
  host.primary.setText("z\ny\n");
  host.inProcess.state.currentView = 7;
  host.load("b\na\n");
  sortLines(true);
  EXPECT_EQ(host.secondary.text(), "a\nb\n");
  EXPECT_EQ(host.primary.text(), "z\ny\n");
}

// compareColumn is rewritten on every run: without compareFromColumn the stale 7 becomes 0. With
// it, caret 3 in "ab\tcd" lies past a tab that starts at column 2, which at the default width of 8
// ends at column 8.
TEST(SortLines, SetsTheCompareColumnOnEveryRun) {
  TestHost host;
  host.load("ab\tcd\n", 3, 3);
  sortOptions.compareColumn = 7;
  sortLines(true);
  EXPECT_EQ(sortOptions.compareColumn, 0u);
  sortOptions.compareFromColumn = true;
  host.load("ab\tcd\n", 3, 3);
  sortLines(true);
  EXPECT_EQ(sortOptions.compareColumn, 8u);
}

// lParam is left out, so runs compare by window, message and wParam only;
// PassesAddressesOnlyWhereTheMessageTakesOne checks lParam separately.
struct Sent {
  HWND window;
  UINT message;
  WPARAM wParam;
  bool operator==(const Sent &) const = default;
};

std::vector<Sent> sentMessages() {
  std::vector<Sent> sent;
  for (const StandinCall &call : standinCalls()) {
    // Any recorded call that is not a sendMessage is reported but still kept, so the list
    // comparison shows where it fell.
    EXPECT_EQ(call.kind, StandinCallKind::sendMessage);
    sent.push_back({call.window, call.message, call.wParam});
  }
  return sent;
}

// What the control answers for b, c, a and d, each ended by LF, with the selection from `low` to 4:
// lines start at 0, 2, 4 and 6, and the document is 8 bytes long, before the run and after it.
Reply replyOf(const RunMessage &sent, WPARAM low) {
  const struct {
    RunMessage sent;
    LRESULT value;
  } answers[] = {
      {{SCI_GETSELECTIONSTART, 0}, static_cast<LRESULT>(low)},
      {{SCI_GETSELECTIONEND, 0}, 4},
      {{SCI_GETLENGTH, 0}, 8},
      {{SCI_LINEFROMPOSITION, 2}, 1},
      {{SCI_LINEFROMPOSITION, 4}, 2},
      {{SCI_POSITIONFROMLINE, 1}, 2},
      {{SCI_POSITIONFROMLINE, 3}, 6},
      {{SCI_GETCOLUMN, low}, 0},
  };
  if (sent.message == SCI_GETTEXTRANGE) return {0, low == 2 ? "c\na\n\0"s : "b\nc\na\nd\n\0"s};
  for (const auto &answer : answers)
    if (answer.sent == sent) return {answer.value};
  // An unanswered message fails the test, and the empty Reply lets expectedRun still finish its
  // list.
  ADD_FAILURE() << "no answer for message " << sent.message << " with wParam " << sent.wParam;
  return {};
}

TEST(SortLines, SendsExactlyTheMessagesOfARun) {
  for (int view : {0, 1}) {
    for (bool fromColumn : {false, true}) {
      for (bool selected : {false, true}) {
        TestHost host;
        host.inProcess.state.currentView = view;
        sortOptions.compareFromColumn = fromColumn;
        const WPARAM low = selected ? 2 : 4;
        host.load("b\nc\na\nd\n", static_cast<MemoryEditControl::Position>(low), 4);
        sortLines(true);
        const HWND editor = view == 0 ? host.primaryWindow : host.secondaryWindow;
        // Each run first asks the host window for the current editor; every later message goes to
        // that view's control.
        std::vector<Sent> expected{{host.inProcess.handles.hostWindow, HOSTM_GETCURRENTEDITOR, 0}};
        const ExpectedRun run =
            expectedRun({}, fromColumn,
                        [low](const RunMessage &sent, std::size_t) { return replyOf(sent, low); });
        for (const RunMessage &sent : run.messages)
          expected.push_back({editor, sent.message, sent.wParam});
        const std::string where = "view " + std::to_string(view) + (fromColumn ? ", column" : "") +
                                  (selected ? ", selection" : ", caret");
        EXPECT_EQ(sentMessages(), expected) << where;
        EXPECT_EQ(host.current().text(), selected ? "b\na\nc\nd\n" : "a\nb\nc\nd\n") << where;
      }
    }
  }
}

// A host tells a sort that ran to its end from one that could not by the one replacement, so it
// comes also when nothing moves: text in order, one line, nothing at all.
TEST(SortLines, ReplacesTheRangeOnceEvenWhenNothingMoves) {
  const struct {
    const char *document;
    MemoryEditControl::Position anchor, caret;
  } cases[] = {{"a\nb\nc\n", 0, 0}, {"a\nb\nc\n", 2, 3}, {"only line", 0, 0}, {"", 0, 0}};
  for (const auto &c : cases) {
    for (bool ascending : {true, false}) {
      TestHost host;
      host.load(c.document, c.anchor, c.caret);
      sortLines(ascending);
      std::vector<UINT> writes;
      for (const Sent &sent : sentMessages())
        if (sent.message == SCI_BEGINUNDOACTION || sent.message == SCI_REPLACETARGET ||
            sent.message == SCI_ENDUNDOACTION)
          writes.push_back(sent.message);
      // The order matters too: exactly one replacement, inside exactly one undo action.
      const std::vector<UINT> once{SCI_BEGINUNDOACTION, SCI_REPLACETARGET, SCI_ENDUNDOACTION};
      EXPECT_EQ(writes, once) << visible(c.document) << (ascending ? "" : ", descending");
      EXPECT_EQ(host.primary.replacementCount(), 1) << visible(c.document);
    }
  }
}

TEST(SortLines, PassesAddressesOnlyWhereTheMessageTakesOne) {
  TestHost host;
  host.load("b\nc\na\n", 2, 4);
  sortLines(true);
  for (const StandinCall &call : standinCalls()) {
    // Only these three messages carry a pointer; every other message must send lParam 0.
    const bool takesAnAddress = call.message == HOSTM_GETCURRENTEDITOR ||
                                call.message == SCI_GETTEXTRANGE ||
                                call.message == SCI_REPLACETARGET;
    EXPECT_EQ(call.lParam != 0, takesAnAddress) << "message " << call.message;
  }
}

TEST(SortLines, OneUndoRestoresTheDocument) {
  // Mixed CR LF and LF, zero bytes, lone CRs and a missing final line end all change bytes when
  // sorted, so undo must restore them exactly.
  const std::string documents[] = {
      "b\r\nc\na\r\n\n\nzz",
      "x\0b\r\nx\0a\r\n\r\n"s,
      "b\ra\r\rc",
      "only one line",
  };
  for (const std::string &document : documents) {
    for (bool ascending : {true, false}) {
      TestHost host;
      // The selection runs from position 1 to one byte before the end, so it covers every line but
      // takes neither end byte.
      host.load(document, 1, static_cast<MemoryEditControl::Position>(document.size()) - 1);
      sortLines(ascending);
      ASSERT_TRUE(host.primary.undo());
      EXPECT_EQ(visible(host.primary.text()), visible(document));
      EXPECT_FALSE(host.primary.canUndo()) << "a sort is one undo step";
    }
  }
}

} // namespace
