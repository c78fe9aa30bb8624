// Line-ending detection, splitting and joining.
#include "sort/line_endings.h"

#include <algorithm>

LineEnding detectLineEnding(std::string_view text) {
  const bool hasCr = text.find('\r') != std::string_view::npos;
  const bool hasLf = text.find('\n') != std::string_view::npos;
  const std::string_view terminator = hasCr && hasLf ? "\r\n" : hasCr ? "\r" : hasLf ? "\n" : "";
  return {hasLf ? '\n' : '\r', terminator};
}

std::vector<Line> splitLines(std::string_view text, char delimiter) {
  std::vector<Line> lines;
  // Counting first sizes the list once, so it never holds two copies while growing.
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), delimiter)) + 1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) end = text.size();
    Line line = text.substr(start, end - start);
    if (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string joinLines(const std::vector<Line> &lines, std::string_view terminator) {
  std::size_t length = 0;
  for (Line line : lines) length += line.size() + terminator.size();
  std::string joined;
  joined.reserve(length);
  for (Line line : lines) {
    joined.append(line);
    joined.append(terminator);
  }
  return joined;
}
