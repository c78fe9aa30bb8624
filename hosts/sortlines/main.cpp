// sortlines: runs the Sort plug-in module on a file from a shell, playing the host editor's part:
// the module is loaded by its exports, given a main window and two edit controls, shown in a menu,
// and driven only by picking its menu items.
#include "hosts/parts/headless_host.h"
#include "hosts/sortlines/file_io.h"
#include "hosts/sortlines/options.h"
#include "hosts/sortlines/saving_control.h"
#include "hosts/sortlines/shown_name.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int succeeded = 0;
constexpr int fileFailed = 1;
constexpr int usageFailed = 2;

int report(int status, const std::string &message) {
  std::fprintf(stderr, "sortlines: %s\n", message.c_str());
  return status;
}

std::string menuText(const PluginHost &host) {
  std::string text = host.moduleName() + "\n";
  for (const MenuItemView &item : host.menuItems()) {
    if (item.separator)
      text += "---\n";
    else
      text += (item.checked ? "[x] " : "[ ] ") + item.caption + "\n";
  }
  return text;
}

bool pickOptions(PluginHost &host, const Options &options, std::string &error) {
  const char *missing = nullptr;
  if (options.caseSensitive && !host.pick("Use Case-sensitivity")) missing = "Use Case-sensitivity";
  if (options.fromColumn && !host.pick("Compare from selection column"))
    missing = "Compare from selection column";
  if (missing) error = std::string("the module has no menu item \"") + missing + "\"";
  return missing == nullptr;
}

std::optional<std::string> outputPath(const Options &options) {
  if (options.inPlace) return options.input;
  return options.output;
}

// Loads the document into the primary view, `editor`, and picks the command; the view writes the
// result.
int sortInto(PluginHost &host, SavingEditControl &editor, Output &output, const Options &options) {
  std::string error;
  InputText document;
  if (!document.open(options.input, options.inPlace, error)) return report(fileFailed, error);
  // Written over where it lies, the input would change under the sort; a copy cannot.
  if (output.overwrites(document) && !document.holdInMemory(error))
    return report(fileFailed, error);
  output.watch(document);
  const std::string input = options.input == "-" ? "standard input" : shownName(options.input);
  const std::uint64_t length = document.bytes().size();
  if (options.selection.anchor > length || options.selection.caret > length)
    return report(usageFailed, "--select " + shownName(options.selectionText) + ": outside 0.." +
                                   std::to_string(length) + ", the length of " + input);

  // Nobody undoes anything here, so the control keeps no second copy of the text for it.
  editor.setUndoCollection(false);
  editor.setTabWidth(options.tabWidth);
  editor.borrowText(document.bytes());
  editor.setSelection(static_cast<MemoryEditControl::Position>(options.selection.anchor),
                      static_cast<MemoryEditControl::Position>(options.selection.caret));
  if (!pickOptions(host, options, error)) return report(fileFailed, error);
  const char *command = options.descending ? "Descending" : "Ascending";
  if (!host.pick(command))
    return report(fileFailed, std::string("the module has no menu item \"") + command + "\"");
  if (!editor.writeError().empty()) return report(fileFailed, editor.writeError());
  // The module reports nothing, and a sort that ran to its end replaces its range exactly once,
  // even text already in order; anything else means the output is not the sorted document.
  if (editor.savedReplacements() != 1)
    return report(fileFailed, input + ": the module could not sort it (out of memory?)");
  // The result is written out; the input may go before it takes the input's place.
  editor.setText({});
  document.close();
  if (!output.commit(error)) return report(fileFailed, error);
  return succeeded;
}

int run(const Options &options) {
  Output output(outputPath(options));
  // The primary view writes the sort's result to the output; the secondary one is there because
  // the host editor has one.
  SavingEditControl editor(output);
  HeadlessHost host(editor);
  std::optional<std::string> folder;
  if (!options.plugin) folder = programDirectory();
  if (!options.plugin && !folder)
    return report(usageFailed, "cannot find the folder of this program; name the module with "
                               "--plugin FILE");
  const std::string plugin = options.plugin.value_or(*folder + "/" SORT_PLUGIN_FILE_NAME);
  std::string error;
  if (!host.loadModule(plugin, error))
    return report(fileFailed, host.failure().empty()
                                  ? "--plugin " + shownName(plugin) + ": " + error
                                  : "cannot set up the host: " + error);
  host.notify();
  if (!options.menu) return sortInto(host, editor, output, options);
  if (!pickOptions(host, options, error)) return report(fileFailed, error);
  if (!writeWhole(output, menuText(host), error)) return report(fileFailed, error);
  return succeeded;
}

} // namespace

int main(int argc, char **argv) {
  const ParsedArguments parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return report(usageFailed, parsed.error);
  if (parsed.options.help) {
    std::fputs(usageText, stdout);
    return succeeded;
  }
  if (parsed.options.version) {
    std::puts("sortlines " SORT_VERSION);
    return succeeded;
  }
  try {
    return run(parsed.options);
  } catch (const std::bad_alloc &) {
    return report(fileFailed, "out of memory");
  }
}
