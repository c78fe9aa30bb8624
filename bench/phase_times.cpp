// Times one sort run inside one process, step by step, with the same code on Linux and on Windows
// (under Wine), so that the two can be set side by side without the cost of starting a process:
// reading the file as sortlines reads it, the sort command whole or its phases one by one, and
// what fresh memory and the C runtime's memcpy, memchr and memcmp cost on the platform. One run a
// process, as sortlines makes one: a second would find the memory the first one freed.
//
//   phase_times FILE [--whole] [--case-sensitive] [--no-huge-pages] [--warm] [--memory]
//
// Prints one line a measurement, its name and milliseconds: `read`, then either `command` (with
// --whole) or one line a phase, with --warm the ordering and the join again in memory already
// touched, then with --memory the memory and C runtime figures.
// --no-huge-pages keeps the process from getting huge pages on Linux, as a Windows process never
// gets them; elsewhere it changes nothing.
#include "bench/command_phases.h"
#include "common/fresh_memory.h"
#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/control_window.h"
#include "hosts/sortlines/file_io.h"
#include "hosts/sortlines/saving_control.h"
#include "module/sort/sort_lines.h"
#include "module/sort/sort_options.h"
#include "testsupport/in_process_host.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// What differs between the platforms: the clock, memory straight from the system, and what only
// one of them has (huge pages, the stand-in's record of calls).
#if defined(_WIN32)
namespace {
// QueryPerformanceCounter, the clock Windows programs time themselves with.
double nowMilliseconds() {
  LARGE_INTEGER ticks;
  LARGE_INTEGER perSecond;
  QueryPerformanceCounter(&ticks);
  QueryPerformanceFrequency(&perSecond);
  return 1e3 * static_cast<double>(ticks.QuadPart) / static_cast<double>(perSecond.QuadPart);
}
void *systemAllocate(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
void systemFree(void *block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }
// Makes the pages resident before the first write; Windows asks for a working set that holds them.
bool lockPages(void *block, std::size_t bytes) {
  SetProcessWorkingSetSize(GetCurrentProcess(), 2 * bytes, 3 * bytes);
  return VirtualLock(block, bytes);
}
void forbidHugePages() {}
void quietStandIn() {}
constexpr const char *discarded = "NUL";
} // namespace
#else
#include "standin/recorder.h"
#include <sys/mman.h>
#include <sys/prctl.h>
namespace {
double nowMilliseconds() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
void *systemAllocate(std::size_t bytes) {
  void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}
void systemFree(void *block, std::size_t bytes) { munmap(block, bytes); }
bool lockPages(void *block, std::size_t bytes) { return mlock(block, bytes) == 0; }
// After this, madvise(MADV_HUGEPAGE) has no effect: the process gets 4 KiB pages only.
void forbidHugePages() { prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0); }
// The stand-in records every call for the tests; a timed run has no use for that.
void quietStandIn() { standinSetRecording(false); }
constexpr const char *discarded = "/dev/null";
} // namespace
#endif

namespace {

struct Options {
  std::string file;
  bool whole = false;
  bool caseSensitive = false;
  bool noHugePages = false;
  bool memory = false;
  bool warm = false;
};

void report(const char *name, double milliseconds) {
  std::printf("%-16s %10.3f\n", name, milliseconds);
}

template <class Step>
double timed(Step step) {
  const double started = nowMilliseconds();
  step();
  return nowMilliseconds() - started;
}

// Keeps the compiler from dropping work whose result nothing reads.
volatile std::uint64_t sink;

// Memory from the system, prepared by `prepare` (false: left out) and written whole, given back.
template <class Prepare>
void timeSystemMemory(const char *name, std::size_t bytes, Prepare prepare) {
  bool prepared = false;
  const double milliseconds = timed([&] {
    auto *block = static_cast<unsigned char *>(systemAllocate(bytes));
    if (!block) return;
    prepared = prepare(block, bytes);
    if (prepared) std::memset(block, 1, bytes);
    sink = block[bytes / 3];
    systemFree(block, bytes);
  });
  if (prepared) report(name, milliseconds);
}

// Fresh memory: asked for, written once whole, given back; the block from new[] also written a
// second time, when its pages exist. The difference is what first touching costs.
void timeFreshMemory() {
  constexpr std::size_t bytes = std::size_t{256} << 20;
  unsigned char *block = nullptr;
  report("new+touch-256M", timed([&] {
           block = new unsigned char[bytes];
           std::memset(block, 1, bytes);
         }));
  report("touch-again-256M", timed([&] { std::memset(block, 2, bytes); }));
  sink = block[bytes / 2];
  report("delete-256M", timed([&] { delete[] block; }));
  timeSystemMemory("system+touch-256M", bytes, [](void *, std::size_t) { return true; });
  // Left out where the system will not lock that much.
  timeSystemMemory("locked+touch-256M", bytes, lockPages);
  timeSystemMemory("huge+touch-256M", bytes, [](void *start, std::size_t length) {
    adviseHugePages(start, length);
    return true;
  });
}

void timeRuntimeCalls() {
  // The C runtime's functions as the module calls them: a million short calls each.
  constexpr std::size_t calls = 1'000'000;
  constexpr std::size_t lineBytes = 100;
  std::vector<unsigned char> from(calls * lineBytes / 10 + 4096, 'a');
  std::vector<unsigned char> to(from.size(), 'a');
  // Offsets vary within the buffers, so no call finds the same cache line twice in a row.
  const auto at = [&](std::size_t i) { return (i * 997) % (from.size() - 4096); };
  volatile std::size_t length = lineBytes; // unknown to the compiler, as a line's length is
  report("memcpy-100x1M", timed([&] {
           for (std::size_t i = 0; i < calls; ++i)
             std::memcpy(to.data() + at(i), from.data() + at(i), length);
         }));
  report("memchr-100x1M", timed([&] {
           std::uint64_t found = 0;
           for (std::size_t i = 0; i < calls; ++i)
             found += std::memchr(from.data() + at(i), 0, length) != nullptr;
           sink = found;
         }));
  volatile std::size_t chunk = 64;
  report("memcmp-64x1M", timed([&] {
           std::uint64_t equal = 0;
           for (std::size_t i = 0; i < calls; ++i)
             equal += std::memcmp(to.data() + at(i), from.data() + at(i), chunk) == 0;
           sink = equal;
         }));
}

// The ordering and the join once more, in memory the run has touched already: the code alone,
// without the cost of fresh pages. Leaves the joined text in the block as it was.
void timeWarm(PhaseRun &phases, std::vector<Line> &unordered) {
  report("order-warm", timed([&] { orderLines(unordered, true, phases.sorted.scratch()); }));
  report("join-warm", timed([&] { runPhase(phases, Phase::join); }));
}

int run(const Options &options) {
  if (options.noHugePages) forbidHugePages();
  quietStandIn();
  // As sortlines does: the sort's replacement goes straight to the output, here one that keeps
  // nothing.
  Output output(std::string{discarded});
  SavingEditControl control(output);
  HWND editor = createControlWindow("PhaseTimesEditControl", control);
  const InProcessHost host(editor, editor);
  sortOptions = {};
  sortOptions.caseSensitive = options.caseSensitive;

  InputText document;
  std::string error;
  bool read = false;
  report("read", timed([&] { read = document.open(options.file, false, error); }));
  if (!read) {
    std::fprintf(stderr, "phase_times: %s\n", error.c_str());
    return 1;
  }
  const std::size_t length = document.bytes().size();
  // As sortlines does: nobody undoes anything here, and the control answers from the file.
  control.setUndoCollection(false);
  control.borrowText(document.bytes());

  if (options.whole) {
    report("command", timed([] { sortLines(true); }));
  } else {
    PhaseRun phases;
    phases.editor = editor;
    phases.range = {0, static_cast<Position>(length)};
    std::vector<Line> unordered;
    for (Phase phase : allPhases) {
      if (phase == Phase::order && options.warm) unordered = phases.split.lines;
      const std::string name(phaseName(phase));
      report(name.c_str(), timed([&] { runPhase(phases, phase); }));
      if (phase == Phase::join && options.warm) timeWarm(phases, unordered);
    }
  }
  sink = control.text().empty() ? 0 : static_cast<unsigned char>(control.text()[length / 2]);
  if (options.memory) {
    timeFreshMemory();
    timeRuntimeCalls();
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--whole")
      options.whole = true;
    else if (word == "--case-sensitive")
      options.caseSensitive = true;
    else if (word == "--no-huge-pages")
      options.noHugePages = true;
    else if (word == "--memory")
      options.memory = true;
    else if (word == "--warm")
      options.warm = true;
    else if (options.file.empty() && (word == "-" || word.rfind("--", 0) != 0))
      options.file = word;
    else {
      std::fprintf(stderr, "phase_times: unknown argument '%s'\n", word.c_str());
      return 2;
    }
  }
  if (options.file.empty()) {
    std::fprintf(stderr, "usage: phase_times FILE [--whole] [--case-sensitive] [--no-huge-pages] "
                         "[--warm] [--memory]\n");
    return 2;
  }
  try {
    return run(options);
  } catch (const std::exception &failure) {
    std::fprintf(stderr, "phase_times: %s\n", failure.what());
    return 1;
  }
}
