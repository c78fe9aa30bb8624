// The table of sort cases: a document, a selection and the options, with the document a sort
// must leave. Shared by the tests on our in-memory edit control and those on the real engine.
#pragma once

#include "hosts/editcontrol/memory_edit_control.h"

#include <string>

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

// In a namespace of its own, so that the literals' using-directive stays out of the includer's.
namespace sort_case_table {
using namespace std::string_literals;

inline const SortCase sortCases[] = {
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
    // The edit control counts the column in characters, and the lines compare from that many
    // bytes: from byte 1 here, where counting bytes would give 2 and the other order.
    {"a column after a two-byte character",
     "\xC3\xA9"
     "b\n1z9a\n2a9z\n",
     2, 2,
     "2a9z\n1z9a\n\xC3\xA9"
     "b\n",
     true, false, true},
    {"a UTF-8 character counts one column",
     "\xC3\xA9"
     "b\nzzc\n",
     2, 2,
     "zzc\n\xC3\xA9"
     "b\n",
     true, false, true},
};

} // namespace sort_case_table

using sort_case_table::sortCases;
