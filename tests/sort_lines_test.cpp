// The sort command end to end on in-memory edit controls: the range, the line endings, the
// options, the exact messages of a run and undo.
#include "sort/sort_lines.h"

#include "host/messages.h"
#include "sort/sort_options.h"
#include "standin/recorder.h"
#include "tests/test_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct SortCase {
  const char *name;
  std::string document;
  MemoryEditControl::Position anchor;
  MemoryEditControl::Position caret;
  std::string expected;
  bool ascending = true;
  bool caseSensitive = false;
  bool fromColumn = false;
  int tabWidth = 8;
};

const SortCase sortCases[] = {
    {"whole document, LF", "b\na\nc\n", 0, 0, "a\nb\nc\n"},
    {"caret anywhere sorts the whole document", "b\na\nc\n", 3, 3, "a\nb\nc\n"},
    {"no final line end: one is added", "b\na", 0, 0, "a\nb\n"},
    {"CR LF keeps its length", "b\r\nc\r\na\r\n", 0, 0, "a\r\nb\r\nc\r\n"},
    {"CR alone", "b\rc\ra\r", 0, 0, "a\rb\rc\r"},
    {"mixed CR LF and LF come back CR LF", "b\r\nc\na\r\n", 0, 0, "a\r\nb\r\nc\r\n"},
    {"CR and LF anywhere make CR LF", "b\na\rx\n", 0, 0, "a\rx\r\nb\r\n"},
    {"neither CR nor LF", "zyx", 0, 0, "zyx"},
    {"empty document", "", 0, 0, ""},
    {"blank line kept with LF", "b\n\na\n", 0, 0, "\na\nb\n"},
    {"blank line kept with CR", "b\r\ra\r", 0, 0, "\ra\rb\r"},
    {"blank line kept with CR LF", "b\r\n\r\na\r\n", 0, 0, "\r\na\r\nb\r\n"},
    {"blank line last when descending", "b\r\n\r\na\r\n", 0, 0, "b\r\na\r\n\r\n", false},
    {"only LF line ends come back unchanged", "\n\n\n", 0, 0, "\n\n\n"},
    {"only CR LF pairs come back unchanged", "\r\n\r\n", 0, 0, "\r\n\r\n"},
    {"a lone CR line becomes an empty line", "b\n\r\na\n", 0, 0, "\r\na\r\nb\r\n"},
    {"inner CR stays in its line", "b\r\r\na\r\n", 0, 0, "a\r\nb\r\r\n"},
    {"selection inside one line changes nothing", "d\nb\na\nc\n", 2, 3, "d\nb\na\nc\n"},
    {"selection ending at a line's first position takes that line", "d\nc\nb\na\ne\n", 2, 6,
     "d\na\nb\nc\ne\n"},
    {"backward selection", "d\nc\nb\na\ne\n", 6, 3, "d\na\nb\nc\ne\n"},
    {"selection into a last line without line end", "d\nc\nb\na", 2, 7, "d\na\nb\nc\n"},
    {"selection of everything", "b\na\n", 0, 4, "a\nb\n"},
    {"zero bytes are line bytes", "b\0z\na\0y\n"s, 0, 0, "a\0y\nb\0z\n"s},
    {"a zero byte ends the comparison", "x\0b\nx\0a\n"s, 0, 0, "x\0b\nx\0a\n"s},
    {"equal up to zero, reversed", "x\0b\nx\0a\n"s, 0, 0, "x\0a\nx\0b\n"s, false},
    {"leading blanks count", " b\n\ta\na\n", 0, 0, "\ta\n b\na\n"},
    {"case ignored keeps ties in order", "b\nB\na\nA\n", 0, 0, "a\nA\nb\nB\n"},
    {"case ignored, descending reverses ties", "b\nB\na\nA\n", 0, 0, "B\nb\nA\na\n", false},
    {"case counts", "b\nB\na\nA\n", 0, 0, "A\nB\na\nb\n", true, true},
    {"from the caret's column", "c1\nb3\na2\n", 1, 1, "c1\na2\nb3\n", true, false, true},
    {"column of the selection start for every line", "q3\nc1\nb3\na2\n", 4, 9, "q3\nc1\na2\nb3\n",
     true, false, true},
    {"a tab's width is used as bytes", "1\tzb\n2\tya\n3\txc\n", 2, 2, "3\txc\n2\tya\n1\tzb\n", true,
     false, true, 2},
    {"a wide tab puts every line past its end", "1\tzb\n2\tya\n3\txc\n", 2, 2,
     "3\txc\n2\tya\n1\tzb\n", false, false, true},
    {"a UTF-8 character counts one column",
     "\xC3\xA9"
     "b\nzzc\n",
     2, 2,
     "zzc\n\xC3\xA9"
     "b\n",
     true, false, true},
};

TEST(SortLines, SortsEachCase) {
  for (const SortCase &c : sortCases) {
    TestHost host;
    sortOptions.caseSensitive = c.caseSensitive;
    sortOptions.compareFromColumn = c.fromColumn;
    host.primary.setTabWidth(c.tabWidth);
    host.load(c.document, c.anchor, c.caret);
    sortLines(c.ascending);
    EXPECT_EQ(visible(host.primary.text()), visible(c.expected)) << c.name;
  }
}

TEST(SortLines, WorksOnTheSecondaryViewAlone) {
  TestHost host;
  host.primary.setText("z\ny\n");
  host.state.currentView = 7;
  host.load("b\na\n");
  sortLines(true);
  EXPECT_EQ(host.secondary.text(), "a\nb\n");
  EXPECT_EQ(host.primary.text(), "z\ny\n");
}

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

struct Sent {
  HWND window;
  UINT message;
  WPARAM wParam;
  bool operator==(const Sent &) const = default;
};

std::vector<Sent> sentMessages() {
  std::vector<Sent> sent;
  for (const StandinCall &call : standinCalls()) {
    EXPECT_EQ(call.kind, StandinCallKind::sendMessage);
    sent.push_back({call.window, call.message, call.wParam});
  }
  return sent;
}

TEST(SortLines, SendsExactlyTheMessagesOfARun) {
  for (int view : {0, 1}) {
    for (bool fromColumn : {false, true}) {
      for (bool selected : {false, true}) {
        TestHost host;
        host.state.currentView = view;
        sortOptions.compareFromColumn = fromColumn;
        host.load("b\nc\na\nd\n", selected ? 2 : 4, 4);
        sortLines(true);
        const HWND editor = view == 0 ? host.primaryWindow : host.secondaryWindow;
        std::vector<Sent> expected{{host.mainWindow, HOSTM_GETCURRENTEDITOR, 0},
                                   {editor, SCI_GETSELECTIONSTART, 0},
                                   {editor, SCI_GETSELECTIONEND, 0}};
        if (selected)
          expected.insert(expected.end(), {{editor, SCI_LINEFROMPOSITION, 2},
                                           {editor, SCI_POSITIONFROMLINE, 1},
                                           {editor, SCI_LINEFROMPOSITION, 4},
                                           {editor, SCI_POSITIONFROMLINE, 3}});
        else
          expected.push_back({editor, SCI_GETLENGTH, 0});
        expected.push_back({editor, SCI_GETTEXTRANGE, 0});
        const WPARAM selectionStartValue = selected ? 2 : 4;
        if (fromColumn) expected.push_back({editor, SCI_GETCOLUMN, selectionStartValue});
        const WPARAM rangeStart = selected ? 2 : 0;
        const WPARAM rangeEnd = selected ? 6 : 8;
        expected.insert(expected.end(), {{editor, SCI_BEGINUNDOACTION, 0},
                                         {editor, SCI_SETTARGETSTART, rangeStart},
                                         {editor, SCI_SETTARGETEND, rangeEnd},
                                         {editor, SCI_REPLACETARGET, rangeEnd - rangeStart},
                                         {editor, SCI_ENDUNDOACTION, 0}});
        const std::string where = "view " + std::to_string(view) + (fromColumn ? ", column" : "") +
                                  (selected ? ", selection" : ", caret");
        EXPECT_EQ(sentMessages(), expected) << where;
        EXPECT_EQ(host.current().text(), selected ? "b\na\nc\nd\n" : "a\nb\nc\nd\n") << where;
      }
    }
  }
}

TEST(SortLines, PassesAddressesOnlyWhereTheMessageTakesOne) {
  TestHost host;
  host.load("b\nc\na\n", 2, 4);
  sortLines(true);
  for (const StandinCall &call : standinCalls()) {
    const bool takesAnAddress = call.message == HOSTM_GETCURRENTEDITOR ||
                                call.message == SCI_GETTEXTRANGE ||
                                call.message == SCI_REPLACETARGET;
    EXPECT_EQ(call.lParam != 0, takesAnAddress) << "message " << call.message;
  }
}

TEST(SortLines, OneUndoRestoresTheDocument) {
  const std::string documents[] = {
      "b\r\nc\na\r\n\n\nzz",
      "x\0b\r\nx\0a\r\n\r\n"s,
      "b\ra\r\rc",
      "only one line",
  };
  for (const std::string &document : documents) {
    for (bool ascending : {true, false}) {
      TestHost host;
      host.load(document, 1, static_cast<MemoryEditControl::Position>(document.size()) - 1);
      sortLines(ascending);
      ASSERT_TRUE(host.primary.undo());
      EXPECT_EQ(visible(host.primary.text()), visible(document));
      EXPECT_FALSE(host.primary.canUndo()) << "a sort is one undo step";
    }
  }
}

} // namespace
