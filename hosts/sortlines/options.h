// The command line of sortlines, read into a plain record; reading it touches no file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Selection {
  std::uint64_t anchor = 0;
  std::uint64_t caret = 0;
};

struct Options {
  bool descending = false;
  bool caseSensitive = false;
  bool fromColumn = false;
  bool inPlace = false;
  bool menu = false;
  bool help = false;
  bool version = false;
  Selection selection;
  std::string selectionText = "0:0"; // as given, for messages
  int tabWidth = 8;
  std::string input = "-"; // "-" is standard input
  std::optional<std::string> output;
  std::optional<std::string> plugin;
};

struct ParsedArguments {
  Options options;
  std::string error; // empty when the command line is usable
};

// Arguments without the program's name.
ParsedArguments parseArguments(const std::vector<std::string> &arguments);

extern const char *const usageText;
