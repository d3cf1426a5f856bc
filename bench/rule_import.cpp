// Rule import (导入) of large files into the keyword list.
//
// Goal: 100,000 lines import in well under a second, and the cost grows with
// the lines, not with their square: one import of 100,000 lines against the
// baseline of 100 imports of 1,000 lines each, measured in the same run (the
// same work if the cost is linear; the larger working set of one import costs
// up to about 1.7 times, a search of the list per line about 100 times).
// Every tenth line repeats an earlier keyword and is skipped, as the
// duplicate test must find it.

#include "common/text.h"
#include "ui/rule_import_export.h"
#include "ui/rule_list.h"

#include "recording_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace korvane;

namespace {

constexpr int kLines = 100000;
constexpr int kChunkLines = 1000;
constexpr double kTargetRatio = 3.0;
constexpr double kTargetMilliseconds = 500.0;

// An import file of `lines` lines, GBK with CR LF, as the export writes it.
std::string importFile(int lines)
{
    const std::string keyword = gbk("关键词");
    const std::string reply = gbk("亲，这是第");
    const std::string replyEnd = gbk("条规则的回复，欢迎下单~");
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 64);
    for (int i = 0; i < lines; ++i) {
        const int n = i % 10 == 9 ? i - 9 : i;  // every tenth line repeats an earlier keyword
        text += i % 3 == 0 ? "0|" : "1|";
        text += std::to_string(i % 3) + "|" + keyword + std::to_string(n) + "|" + reply + std::to_string(i)
                + replyEnd + "\r\n";
    }
    return text;
}

int expectedRows(int lines)
{
    return lines - lines / 10;
}

void BM_ImportWhole(benchmark::State& state)
{
    const std::string text = importFile(kLines);
    for (auto _ : state) {
        RuleList list(kKeywordColumnCount);
        benchmark::DoNotOptimize(importKeywordRules(list, text));
        if (list.rowCount() != expectedRows(kLines))
            state.SkipWithError("wrong number of rules");
    }
}

void BM_ImportInChunks(benchmark::State& state)
{
    const std::string text = importFile(kChunkLines);
    for (auto _ : state) {
        for (int chunk = 0; chunk < kLines / kChunkLines; ++chunk) {
            RuleList list(kKeywordColumnCount);
            benchmark::DoNotOptimize(importKeywordRules(list, text));
            if (list.rowCount() != expectedRows(kChunkLines))
                state.SkipWithError("wrong number of rules");
        }
    }
}

BENCHMARK(BM_ImportWhole)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ImportInChunks)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    korvane::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double whole = reporter.time("BM_ImportWhole/min_time:1.000") / 1e6;  // ms
    const double chunks = reporter.time("BM_ImportInChunks/min_time:1.000") / 1e6;
    const double ratio = chunks > 0 ? whole / chunks : 0.0;
    std::printf("\n%d lines at once: %.1f ms; %d x %d lines: %.1f ms; ratio %.2f\n\n", kLines, whole,
                kLines / kChunkLines, kChunkLines, chunks, ratio);
    const bool pass = whole > 0 && ratio > 0 && ratio <= kTargetRatio && whole <= kTargetMilliseconds;
    std::printf("goal rule_import_100000_lines: %.2fx %d imports of %d lines, %.0f ms "
                "(target <= %.1fx, <= %.0f ms) %s\n",
                ratio, kLines / kChunkLines, kChunkLines, whole, kTargetRatio, kTargetMilliseconds,
                pass ? "PASS" : "FAIL");
    benchmark::Shutdown();
    return 0;
}
