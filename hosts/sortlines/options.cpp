// Reading the command line.
#include "hosts/sortlines/options.h"

#include <charconv>
#include <climits>
#include <string_view>

const char *const usageText =
    R"(Usage: sortlines [OPTIONS] [FILE]
Sorts the lines of FILE (standard input when FILE is absent or "-") with the Sort plug-in module,
loaded and driven as the host editor drives it, and writes the document out.

  -d, --descending        pick "Descending" (without it: "Ascending")
  -c, --case-sensitive    pick "Use Case-sensitivity" once before sorting
  -k, --from-column       pick "Compare from selection column" before sorting
  -s, --select A:B        anchor A and caret B as byte offsets, 0 <= A, B <= length;
                          A:A puts the caret at A with nothing selected. Default 0:0
      --tab-width N       the edit control's tab width, for columns (default 8)
  -o, --output PATH       write the result to PATH (default: standard output)
  -i, --in-place          replace FILE with the result
      --menu              print the plug-in menu instead of sorting (after -c/-k are picked)
      --plugin PATH       the module library to load (default: the one built with this program)
  -h, --help              show this help
      --version           show the version

Exit status: 0 on success, 1 when a file or the module cannot be read or written, the host cannot
be set up or the sort did not run to its end, 2 for a usage error. Nothing is written on any error;
-i replaces FILE whole or not at all.
)";

namespace {

bool parseNumber(std::string_view text, std::uint64_t &value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool parseSelection(std::string_view text, Selection &selection) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return parseNumber(text.substr(0, colon), selection.anchor) &&
         parseNumber(text.substr(colon + 1), selection.caret);
}

struct Parser {
  explicit Parser(const std::vector<std::string> &words) : arguments(words) {}

  const std::vector<std::string> &arguments;
  std::size_t next = 0;
  Options options;
  std::string error;
  bool haveFile = false;

  bool fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }

  // The value of an option that takes one: attached ("-sA:B", "--select=A:B") or the next word.
  bool takeValue(const std::string &name, std::optional<std::string_view> attached,
                 std::string &value) {
    if (attached) {
      value = *attached;
      return true;
    }
    if (next >= arguments.size()) return fail(name + " needs a value");
    value = arguments[next++];
    return true;
  }

  bool applyValue(const std::string &name, const std::string &value) {
    if (name == "--select") {
      options.selectionText = value;
      if (!parseSelection(value, options.selection))
        return fail("--select " + value + ": not two numbers A:B");
      return true;
    }
    if (name == "--tab-width") {
      std::uint64_t width = 0;
      if (!parseNumber(value, width) || width == 0 || width > INT_MAX)
        return fail("--tab-width " + value + ": not a whole number from 1");
      options.tabWidth = static_cast<int>(width);
      return true;
    }
    if (name == "--output") {
      options.output = value;
      return true;
    }
    options.plugin = value;
    return true;
  }

  bool applyFlag(const std::string &name) {
    if (name == "--descending")
      options.descending = true;
    else if (name == "--case-sensitive")
      options.caseSensitive = true;
    else if (name == "--from-column")
      options.fromColumn = true;
    else if (name == "--in-place")
      options.inPlace = true;
    else if (name == "--menu")
      options.menu = true;
    else if (name == "--help")
      options.help = true;
    else if (name == "--version")
      options.version = true;
    else
      return false;
    return true;
  }

  static bool takesValue(const std::string &name) {
    return name == "--select" || name == "--tab-width" || name == "--output" || name == "--plugin";
  }

  static std::string longNameOf(char letter) {
    switch (letter) {
    case 'd':
      return "--descending";
    case 'c':
      return "--case-sensitive";
    case 'k':
      return "--from-column";
    case 's':
      return "--select";
    case 'o':
      return "--output";
    case 'i':
      return "--in-place";
    case 'h':
      return "--help";
    default:
      return "";
    }
  }

  bool longOption(std::string_view word) {
    const std::size_t equals = word.find('=');
    const std::string name(word.substr(0, equals));
    if (takesValue(name)) {
      std::optional<std::string_view> attached;
      if (equals != std::string_view::npos) attached = word.substr(equals + 1);
      std::string value;
      return takeValue(name, attached, value) && applyValue(name, value);
    }
    if (equals != std::string_view::npos && applyFlag(name)) return fail(name + " takes no value");
    return applyFlag(name) || fail("unknown option " + std::string(word));
  }

  // Letters may be bundled ("-dck"); a letter that takes a value takes the rest of the word.
  bool shortOptions(std::string_view word) {
    for (std::size_t i = 1; i < word.size(); ++i) {
      const std::string name = longNameOf(word[i]);
      if (name.empty()) return fail("unknown option -" + std::string(1, word[i]));
      if (!takesValue(name)) {
        applyFlag(name);
        continue;
      }
      std::optional<std::string_view> attached;
      if (i + 1 < word.size()) attached = word.substr(i + 1);
      std::string value;
      return takeValue(name, attached, value) && applyValue(name, value);
    }
    return true;
  }

  bool file(const std::string &word) {
    if (haveFile) return fail("more than one FILE: " + options.input + " and " + word);
    options.input = word;
    haveFile = true;
    return true;
  }

  void parse() {
    bool optionsEnded = false;
    while (next < arguments.size() && error.empty()) {
      const std::string &word = arguments[next++];
      if (optionsEnded || word == "-" || word.empty() || word[0] != '-')
        file(word);
      else if (word == "--")
        optionsEnded = true;
      else if (word.rfind("--", 0) == 0)
        longOption(word);
      else
        shortOptions(word);
    }
    if (!error.empty() || options.help || options.version) return;
    if (options.inPlace && !haveFile)
      fail("-i needs a FILE to replace");
    else if (options.inPlace && options.input == "-")
      fail("-i cannot replace standard input");
    else if (options.inPlace && options.output)
      fail("-i and -o cannot be used together");
    else if (options.inPlace && options.menu)
      fail("-i and --menu cannot be used together");
  }
};

} // namespace

ParsedArguments parseArguments(const std::vector<std::string> &arguments) {
  Parser parser{arguments};
  parser.parse();
  return {parser.options, parser.error};
}
