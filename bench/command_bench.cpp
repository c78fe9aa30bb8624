// sortLines on a document of random words and on one of log lines, once with the edit control
// collecting undo (as in the host editor) and once without (as in the command-line host), and its
// phases one at a time (bench/command_phases.h).
#include "bench/command_bench.h"

#include "bench/bench_data.h"
#include "bench/bench_sizes.h"
#include "bench/command_phases.h"
#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/edit_window.h"
#include "module/sort/sort_lines.h"
#include "module/sort/sort_options.h"
#include "standin/recorder.h"
#include "testsupport/in_process_host.h"

#include <memory>

namespace {

// A host with one edit control, as sortlines sets one up.
struct BenchHost {
  BenchHost() {
    standinSetRecording(false);
    sortOptions = {};
  }
  MemoryEditControl control;
  HWND editor = createEditWindow(control);
  InProcessHost inProcess{editor, editor};
};

BenchHost &host() {
  static BenchHost instance;
  return instance;
}

const std::string &documentOf(DataKind kind, std::size_t count) {
  static std::unique_ptr<std::string> cached;
  static DataKind cachedKind;
  static std::size_t cachedCount = 0;
  if (!cached || cachedKind != kind || cachedCount != count) {
    cached.reset();
    cached = std::make_unique<std::string>(makeDocument(kind, count));
    cachedKind = kind;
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

void benchCommand(benchmark::State &state, DataKind kind, std::size_t count, bool undo) {
  const std::string &document = documentOf(kind, count);
  for (auto _ : state) {
    state.PauseTiming();
    load(document, undo);
    state.ResumeTiming();
    sortLines(true);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}

// One phase timed, the ones before it run untimed to give it its input.
void benchPhase(benchmark::State &state, DataKind kind, std::size_t count, Phase phase) {
  const std::string &document = documentOf(kind, count);
  load(document, false);
  for (auto _ : state) {
    state.PauseTiming();
    if (phase == Phase::replace) load(document, false);
    PhaseRun run;
    run.editor = host().editor;
    run.range = {0, static_cast<Position>(document.size())};
    for (Phase before : allPhases) {
      if (before == phase) break;
      runPhase(run, before);
    }
    state.ResumeTiming();
    runPhase(run, phase);
  }
}

} // namespace

// The kinds of document the whole command runs on.
constexpr DataKind commandKinds[] = {DataKind::words, DataKind::logs};

void registerCommandBenchmarks(const std::vector<std::size_t> &counts, RatioReporter &reporter) {
  const auto commandName = [](DataKind kind, bool undo, std::size_t count) {
    return std::string("command/") + std::string(kindName(kind)) + (undo ? "/undo/" : "/no-undo/") +
           countName(count);
  };
  for (DataKind kind : commandKinds) {
    const std::string kindPart = std::string(kindName(kind)) + "/";
    for (std::size_t count : counts) {
      for (bool undo : {true, false}) {
        const std::string name = commandName(kind, undo, count);
        sized(benchmark::RegisterBenchmark(name.c_str(), benchCommand, kind, count, undo), count,
              3);
      }
      for (Phase phase : allPhases) {
        const std::string name =
            "phase/" + kindPart + std::string(phaseName(phase)) + "/" + countName(count);
        sized(benchmark::RegisterBenchmark(name.c_str(), benchPhase, kind, count, phase), count, 3);
        reporter.addRatio({name, commandName(kind, false, count), 0});
      }
    }
  }
  for (DataKind kind : commandKinds)
    for (std::size_t count : counts)
      for (bool undo : {true, false})
        reporter.addRatio(
            {commandName(kind, undo, count * 10), commandName(kind, undo, count), 12.0});
}
