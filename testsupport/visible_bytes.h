// Bytes shown with CR, LF, tab, zero and other unprintable bytes spelled out, so that a failing
// comparison of documents reads clearly.
#pragma once

#include <string>
#include <string_view>

std::string visible(std::string_view bytes);
