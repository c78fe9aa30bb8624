// Reading the command line, and the usage text made from the same table of options.
#include "hosts/sortlines/options.h"

#include "hosts/sortlines/shown_name.h"

#include <cassert>
#include <charconv>
#include <climits>
#include <string_view>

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

// What an option does to the record; false turns its value down. A flag is given no value.
using Apply = bool (*)(Options &options, const std::string &value);

template <bool Options::*flag>
bool setFlag(Options &options, const std::string &) {
  options.*flag = true;
  return true;
}

template <std::optional<std::string> Options::*path>
bool setPath(Options &options, const std::string &value) {
  options.*path = value;
  return true;
}

// The text is kept even when it is turned down: a later message quotes it as given.
bool setSelection(Options &options, const std::string &value) {
  options.selectionText = value;
  return parseSelection(value, options.selection);
}

bool setTabWidth(Options &options, const std::string &value) {
  std::uint64_t width = 0;
  if (!parseNumber(value, width) || width == 0 || width > INT_MAX) return false;
  options.tabWidth = static_cast<int>(width);
  return true;
}

struct Option {
  char letter;             // '\0' when the option has only its long name
  const char *name;        // the long name, without its "--"
  const char *placeholder; // the value's name in the usage text; nullptr for a flag
  Apply apply;
  const char *refusal; // said of a value that apply turns down
  const char *help;    // a line after the first is indented under it
};

// Parsing and the usage text both read these rows, in this order in the usage.
const Option optionTable[] = {
    {'d', "descending", nullptr, setFlag<&Options::descending>, nullptr,
     R"(pick "Descending" (without it: "Ascending"))"},
    {'c', "case-sensitive", nullptr, setFlag<&Options::caseSensitive>, nullptr,
     R"(pick "Use Case-sensitivity" once before sorting)"},
    {'k', "from-column", nullptr, setFlag<&Options::fromColumn>, nullptr,
     R"(pick "Compare from selection column" before sorting)"},
    {'s', "select", "A:B", setSelection, "not two numbers A:B",
     "anchor A and caret B as byte offsets, 0 <= A, B <= length;\n"
     "A:A puts the caret at A with nothing selected. Default 0:0"},
    {'\0', "tab-width", "N", setTabWidth, "not a whole number from 1",
     "the edit control's tab width, for columns (default 8)"},
    {'o', "output", "PATH", setPath<&Options::output>, nullptr,
     "write the result to PATH (default: standard output)"},
    {'i', "in-place", nullptr, setFlag<&Options::inPlace>, nullptr, "replace FILE with the result"},
    {'\0', "menu", nullptr, setFlag<&Options::menu>, nullptr,
     "print the plug-in menu instead of sorting (after -c/-k are picked)"},
    {'\0', "plugin", "PATH", setPath<&Options::plugin>, nullptr,
     "the module library to load (default: the one built with this program)"},
    {'h', "help", nullptr, setFlag<&Options::help>, nullptr, "show this help"},
    {'\0', "version", nullptr, setFlag<&Options::version>, nullptr, "show the version"},
};

const Option *optionNamed(std::string_view name) {
  for (const Option &option : optionTable)
    if (name == option.name) return &option;
  return nullptr;
}

const Option *optionLettered(char letter) {
  for (const Option &option : optionTable)
    if (letter != '\0' && letter == option.letter) return &option;
  return nullptr;
}

std::string longName(const Option &option) { return std::string("--") + option.name; }

const char *const usageHead =
    R"(Usage: sortlines [OPTIONS] [FILE]
Sorts the lines of FILE (standard input when FILE is absent or "-") with the Sort plug-in module,
loaded and driven as the host editor drives it, and writes the document out.

)";

const char *const usageTail = R"(
Exit status: 0 on success, 1 when a file or the module cannot be read or written, the host cannot
be set up or the sort did not run to its end, 2 for a usage error. Nothing is written on any error;
-i replaces FILE whole or not at all.
)";

constexpr std::size_t helpColumn = 26;

// "  -s, --select A:B        anchor A ...", its further lines starting at the same column.
std::string usageLines(const Option &option) {
  std::string lines = option.letter ? std::string("  -") + option.letter + ", " : "      ";
  lines += longName(option);
  if (option.placeholder) lines += std::string(" ") + option.placeholder;
  assert(lines.size() < helpColumn && "the names leave a space before the help");
  lines.resize(helpColumn, ' ');
  for (const char *c = option.help; *c; ++c) {
    lines += *c;
    if (*c == '\n') lines.append(helpColumn, ' ');
  }
  return lines + '\n';
}

std::string usageFromTable() {
  std::string usage = usageHead;
  for (const Option &option : optionTable) usage += usageLines(option);
  return usage + usageTail;
}

// Made before main from the table; no other initializer before main reads usageText.
const std::string usage = usageFromTable();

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
  bool takeValue(const Option &option, std::optional<std::string_view> attached) {
    const std::string name = longName(option);
    std::string value;
    if (attached)
      value = *attached;
    else if (next < arguments.size())
      value = arguments[next++];
    else
      return fail(name + " needs a value");
    if (option.apply(options, value)) return true;
    assert(option.refusal && "a value turned down is said why");
    return fail(name + " " + shownName(value) + ": " + option.refusal);
  }

  bool longOption(std::string_view word) {
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const Option *option = optionNamed(name.substr(2));
    if (!option) return fail("unknown option " + shownName(word));
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = word.substr(equals + 1);
    if (option->placeholder) return takeValue(*option, attached);
    if (attached) return fail(shownName(name) + " takes no value");
    return option->apply(options, {});
  }

  // Letters may be bundled ("-dck"); a letter that takes a value takes the rest of the word.
  bool shortOptions(std::string_view word) {
    for (std::size_t i = 1; i < word.size(); ++i) {
      const Option *option = optionLettered(word[i]);
      if (!option) {
        const char letter[] = {'-', word[i]};
        return fail(std::string("unknown option ").append(shownName({letter, 2})));
      }
      if (!option->placeholder) {
        option->apply(options, {});
        continue;
      }
      std::optional<std::string_view> attached;
      if (i + 1 < word.size()) attached = word.substr(i + 1);
      return takeValue(*option, attached);
    }
    return true;
  }

  bool file(const std::string &word) {
    if (haveFile)
      return fail("more than one FILE: " + shownName(options.input) + " and " + shownName(word));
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

const char *const usageText = usage.c_str();

ParsedArguments parseArguments(const std::vector<std::string> &arguments) {
  Parser parser{arguments};
  parser.parse();
  return {parser.options, parser.error};
}
