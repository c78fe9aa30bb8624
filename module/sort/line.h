// A line as the ordering sees it: the bottom of the module's sort layers, included by every layer
// that handles lines and including nothing of the module.
#pragma once

#include <string_view>

// A line's bytes without its terminator; a view into the sort run's text buffer, any byte allowed.
using Line = std::string_view;
