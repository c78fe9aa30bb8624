// sortLines on a document of random words, once with the edit control collecting undo (as in the
// host editor) and once without (as in the command-line host), and its phases one at a time:
// copy out, split, order, join, replace. The phases repeat what sortLines does, step by step, with
// the same functions and the same fresh allocations (the order phase allocates the block that the
// join then fills).
#include "bench/command_bench.h"

#include "bench/bench_data.h"
#include "bench/bench_sizes.h"
#include "editcontrol/memory_edit_control.h"
#include "host/host.h"
#include "hostapp/edit_window.h"
#include "hostapp/host_window.h"
#include "sort/fresh_memory.h"
#include "sort/line_endings.h"
#include "sort/order_lines.h"
#include "sort/sort_lines.h"
#include "sort/sort_options.h"
#include "standin/recorder.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A host with one edit control, as sortlines sets one up.
struct BenchHost {
  BenchHost() {
    standinSetRecording(false);
    HWND window = createHostWindow(state);
    HWND editor = createEditWindow(control);
    hostHandles = {window, editor, editor};
    sortOptions = {};
  }
  HostWindowState state;
  MemoryEditControl control;
};

BenchHost &host() {
  static BenchHost instance;
  return instance;
}

const std::string &documentOf(std::size_t count) {
  static std::unique_ptr<std::string> cached;
  static std::size_t cachedCount = 0;
  if (!cached || cachedCount != count) {
    cached.reset();
    cached = std::make_unique<std::string>(makeDocument(DataKind::words, count));
    cachedCount = count;
  }
  return *cached;
}

void load(const std::string &document, bool undo) {
  MemoryEditControl &control = host().control;
  control.setText(std::string());
  control.setText(document);
  control.setUndoCollection(undo);
}

void benchCommand(benchmark::State &state, std::size_t count, bool undo) {
  const std::string &document = documentOf(count);
  for (auto _ : state) {
    state.PauseTiming();
    load(document, undo);
    state.ResumeTiming();
    sortLines(true);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}

enum class Phase { copyOut, split, order, join, replace };

// One phase timed, the ones before it run untimed to give it its input.
void benchPhase(benchmark::State &state, std::size_t count, Phase phase) {
  const std::string &document = documentOf(count);
  load(document, false);
  HWND editor = hostHandles.primaryEditor;
  const auto length = static_cast<Position>(document.size());
  for (auto _ : state) {
    state.PauseTiming();
    if (phase == Phase::replace) load(document, false);
    std::string buffer;
    std::vector<Line> lines;
    std::unique_ptr<unsigned char[]> block;
    std::size_t joinedLength = 0;
    std::size_t bytes = 0;
    LineEnding ending{};
    const auto copyOut = [&] {
      buffer.reserve(document.size() + 1);
      adviseHugePages(buffer.data(), document.size() + 1);
      buffer.assign(document.size() + 1, ' ');
      copyTextRange(editor, 0, length, buffer.data());
    };
    const auto split = [&] {
      ending = detectLineEnding(buffer);
      lines = splitLines(std::string_view(buffer).substr(0, buffer.size() - 1), ending.delimiter,
                         ending.delimiters);
    };
    const auto order = [&] {
      joinedLength = ::joinedLength(lines, ending.terminator);
      bytes = std::max(orderingBytes(lines.size()), joinedLength);
      block.reset(new unsigned char[bytes]);
      adviseHugePages(block.get(), bytes);
      orderLines(lines, true, {block.get(), bytes});
    };
    const auto join = [&] {
      joinLinesInto(lines, ending.terminator, reinterpret_cast<char *>(block.get()), bytes, buffer);
    };
    const auto replace = [&] {
      beginUndoAction(editor);
      setTargetStart(editor, 0);
      setTargetEnd(editor, length);
      replaceTarget(editor, reinterpret_cast<const char *>(block.get()), joinedLength);
      endUndoAction(editor);
    };
    const std::function<void()> steps[] = {copyOut, split, order, join, replace};
    const auto timed = static_cast<std::size_t>(phase);
    for (std::size_t step = 0; step < timed; ++step) steps[step]();
    // The real run frees the text buffer and the line list before the replacement.
    if (phase == Phase::replace) {
      std::string().swap(buffer);
      std::vector<Line>().swap(lines);
    }
    state.ResumeTiming();
    steps[timed]();
  }
}

} // namespace

void registerCommandBenchmarks(const std::vector<std::size_t> &counts, RatioReporter &reporter) {
  const std::pair<const char *, Phase> phases[] = {{"copy-out", Phase::copyOut},
                                                   {"split", Phase::split},
                                                   {"order", Phase::order},
                                                   {"join", Phase::join},
                                                   {"replace", Phase::replace}};
  for (std::size_t count : counts) {
    const std::string size = countName(count);
    for (bool undo : {true, false}) {
      const std::string name = std::string("command/") + (undo ? "undo/" : "no-undo/") + size;
      sized(benchmark::RegisterBenchmark(name.c_str(), benchCommand, count, undo), count, 3);
    }
    for (const auto &[phaseName, phase] : phases) {
      const std::string name = std::string("phase/") + phaseName + "/" + size;
      sized(benchmark::RegisterBenchmark(name.c_str(), benchPhase, count, phase), count, 3);
      reporter.addRatio({name, "command/no-undo/" + size, 0});
    }
  }
  for (std::size_t count : counts)
    for (const char *mode : {"undo/", "no-undo/"})
      reporter.addRatio({std::string("command/") + mode + countName(count * 10),
                         std::string("command/") + mode + countName(count), 12.0});
}
