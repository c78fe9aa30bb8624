// orderLines against std::stable_sort over the same lines, for every kind of data, both
// predicates, and compare columns 0 and 3 where the goals name them.
#include "bench/order_bench.h"

#include "bench/bench_data.h"
#include "bench/bench_sizes.h"
#include "common/fresh_memory.h"
#include "module/sort/order_lines.h"
#include "module/sort/sort_options.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// The corpus of the benchmark running now; the next one usually needs the same.
const Corpus &corpusFor(DataKind kind, std::size_t count) {
  static std::unique_ptr<Corpus> cached;
  static DataKind cachedKind;
  static std::size_t cachedCount = 0;
  if (!cached || cachedKind != kind || cachedCount != count) {
    cached.reset();
    cached = std::make_unique<Corpus>(makeCorpus(kind, count));
    cachedKind = kind;
    cachedCount = count;
  }
  return *cached;
}

// The last order orderLines produced, for the baseline that runs next to check against.
std::vector<Line> &lastOrder() {
  static std::vector<Line> order;
  return order;
}

Line fromColumn(Line line, std::uint32_t column) {
  return line.substr(std::min<std::size_t>(column, line.size()));
}

// The baselines: what a plain implementation would write. The data holds no zero bytes, so they
// give the same order as the module's predicates.
struct MemcmpLess {
  std::uint32_t column;
  bool operator()(Line a, Line b) const { return fromColumn(a, column) < fromColumn(b, column); }
};

struct FoldingLess {
  std::uint32_t column;
  static unsigned char fold(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 'a' && value <= 'z' ? static_cast<unsigned char>(value - 0x20) : value;
  }
  bool operator()(Line a, Line b) const {
    const Line x = fromColumn(a, column);
    const Line y = fromColumn(b, column);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char p, char q) { return fold(p) < fold(q); });
  }
};

struct Config {
  DataKind kind;
  std::size_t count;
  bool caseSensitive;
  std::uint32_t column;

  std::string suffix() const {
    return std::string(kindName(kind)) + (caseSensitive ? "/case" : "/fold") + "/col" +
           std::to_string(column) + "/" + countName(count);
  }
};

// A fresh copy of the line list, in memory asked for huge pages as splitLines asks for it.
void copyLines(const std::vector<Line> &from, std::vector<Line> &to) {
  std::vector<Line>().swap(to);
  to.reserve(from.size());
  adviseHugePages(to.data(), from.size() * sizeof(Line));
  to.assign(from.begin(), from.end());
}

void benchOrderLines(benchmark::State &state, Config config) {
  const Corpus &corpus = corpusFor(config.kind, config.count);
  sortOptions = {config.caseSensitive, config.column != 0, config.column};
  std::vector<Line> &lines = lastOrder();
  for (auto _ : state) {
    state.PauseTiming();
    copyLines(corpus.lines, lines);
    state.ResumeTiming();
    orderLines(lines, true);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(config.count));
}

template <class Less>
void benchStableSort(benchmark::State &state, Config config, Less less) {
  const Corpus &corpus = corpusFor(config.kind, config.count);
  std::vector<Line> lines;
  for (auto _ : state) {
    state.PauseTiming();
    copyLines(corpus.lines, lines);
    state.ResumeTiming();
    std::stable_sort(lines.begin(), lines.end(), less);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(config.count));
  // The same lines in the same places, not merely equal text.
  const std::vector<Line> &ours = lastOrder();
  const bool same = ours.size() == lines.size() &&
                    std::equal(ours.begin(), ours.end(), lines.begin(), [](Line x, Line y) {
                      return x.data() == y.data() && x.size() == y.size();
                    });
  if (!same) state.SkipWithError("orderLines gave another order than the baseline");
}

double goalFor(const Config &config) {
  const bool random = config.kind == DataKind::words || config.kind == DataKind::logs;
  if (random && config.count == 1'000'000) return 0.10;
  if (config.kind == DataKind::prefixed || config.kind == DataKind::duplicates ||
      config.kind == DataKind::allEqual)
    return 0.5;
  return 1.0;
}

} // namespace

void registerOrderBenchmarks(const std::vector<std::size_t> &counts, RatioReporter &reporter) {
  for (DataKind kind : allKinds()) {
    for (std::size_t count : counts) {
      for (std::uint32_t column : {0u, 3u}) {
        if (column != 0 && kind != DataKind::words) continue;
        for (bool caseSensitive : {true, false}) {
          const Config config{kind, count, caseSensitive, column};
          const std::string ours = "order/" + config.suffix();
          const std::string baseline = "stable_sort/" + config.suffix();
          sized(benchmark::RegisterBenchmark(ours.c_str(), benchOrderLines, config), count, 1);
          // Byte-by-byte folding over nested runs of thousands of bytes takes minutes at ten
          // million lines; the smaller counts show the ratio.
          const bool slowBaseline = kind == DataKind::nested && !caseSensitive;
          if (slowBaseline && count >= 10'000'000) continue;
          if (caseSensitive)
            sized(benchmark::RegisterBenchmark(baseline.c_str(), benchStableSort<MemcmpLess>,
                                               config, MemcmpLess{column}),
                  count, 1);
          else
            sized(benchmark::RegisterBenchmark(baseline.c_str(), benchStableSort<FoldingLess>,
                                               config, FoldingLess{column}),
                  count, 1);
          reporter.addRatio({ours, baseline, goalFor(config)});
        }
      }
    }
  }
  // Growth: each ordering at ten times the lines.
  for (DataKind kind : allKinds())
    for (std::size_t count : counts)
      for (bool caseSensitive : {true, false}) {
        const Config small{kind, count, caseSensitive, 0};
        const Config large{kind, count * 10, caseSensitive, 0};
        reporter.addRatio({"order/" + large.suffix(), "order/" + small.suffix(), 12.0});
      }
}
