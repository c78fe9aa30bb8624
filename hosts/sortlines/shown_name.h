// A name as a message shows it: one that holds a control character (a line end, an escape) is
// quoted as a shell would take it back, so that a message stays one line and no name can forge
// another message or move the terminal's cursor.
#pragma once

#include <string>
#include <string_view>

// `name` as it is when it holds no control character (bytes below 0x20, and 0x7F); otherwise in
// single quotes, each run of control characters as $'...' with C escapes (\n, \t, ...) or three
// octal digits, and a single quote as \': 'a'$'\n''b' for "a", a line end and "b".
std::string shownName(std::string_view name);
