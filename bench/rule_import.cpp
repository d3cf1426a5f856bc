// Rule import (导入) of large files into the keyword list.
//
// Goal: 100,000 lines import in well under a second, and the cost grows with
// the lines, not with their square: one import of 100,000 lines against the
// baseline of 100 imports of 1,000 lines each, measured in the same run (the
// same work if the cost is linear; the larger working set of one import costs
// up to about 1.7 times, a search of the list per line about 100 times).
// Every tenth line repeats an earlier keyword and is skipped, as the
// duplicate test must find it.
//
// Goal: a file of 20 MB holding nothing but "|" (one line no rule can come
// of) costs no more time than 20 MB of ordinary rules, and the import's heap
// grows by less than the file's size on the way (peak heap above what was in
// use before, the file's bytes themselves not counted).

#include "common/text.h"
#include "ui/rule_import_export.h"
#include "ui/rule_list.h"

#include "recording_reporter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// The heap in use and its peak: every allocation of the program comes through here.
namespace {
std::atomic<size_t> heapInUse{0};
std::atomic<size_t> heapPeak{0};
} // namespace

void* operator new(size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    const size_t inUse = heapInUse += malloc_usable_size(block);
    size_t peak = heapPeak.load();
    while (inUse > peak && !heapPeak.compare_exchange_weak(peak, inUse)) {
    }
    return block;
}

// GCC takes free() of what operator new returned for a mismatch; here operator new is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    if (block) {
        heapInUse -= malloc_usable_size(block);
        std::free(block);
    }
}

void operator delete(void* block, size_t) noexcept
{
    ::operator delete(block);
}
#pragma GCC diagnostic pop

using namespace korvane;

namespace {

constexpr int kLines = 100000;
constexpr int kChunkLines = 1000;
constexpr double kTargetRatio = 3.0;
constexpr double kTargetMilliseconds = 500.0;
constexpr size_t kLargeFileBytes = 20'000'000;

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

// 20 MB of rules as the export writes them, and 20 MB of "|".
const std::string& largeRuleFile()
{
    static const std::string text = [] {
        std::string rules = importFile(kLines);
        std::string file;
        file.reserve(kLargeFileBytes + rules.size());
        while (file.size() < kLargeFileBytes)
            file += rules;
        file.resize(file.rfind('\n', kLargeFileBytes) + 1);
        return file;
    }();
    return text;
}

const std::string& separatorFile()
{
    static const std::string text(kLargeFileBytes, '|');
    return text;
}

void importLargeFile(benchmark::State& state, const std::string& bytes)
{
    for (auto _ : state) {
        RuleList list(kKeywordColumnCount);
        benchmark::DoNotOptimize(importRuleFileBytes(list, bytes));
    }
}

void BM_ImportLargeRuleFile(benchmark::State& state)
{
    importLargeFile(state, largeRuleFile());
}

void BM_ImportSeparators(benchmark::State& state)
{
    importLargeFile(state, separatorFile());
}

// How far the heap grows above what was in use while the bytes are imported.
size_t importHeapGrowth(const std::string& bytes)
{
    RuleList list(kKeywordColumnCount);
    const size_t before = heapInUse.load();
    heapPeak = before;
    importRuleFileBytes(list, bytes);
    return heapPeak.load() - before;
}

BENCHMARK(BM_ImportWhole)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ImportLargeRuleFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ImportSeparators)->Unit(benchmark::kMillisecond)->MinTime(1.0);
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

    const double rules = reporter.time("BM_ImportLargeRuleFile/min_time:1.000") / 1e6;
    const double separators = reporter.time("BM_ImportSeparators/min_time:1.000") / 1e6;
    const double separatorRatio = rules > 0 ? separators / rules : 0.0;
    const double growth = static_cast<double>(importHeapGrowth(separatorFile())) / 1e6;  // MB
    std::printf("\n20 MB of rules: %.1f ms; 20 MB of \"|\": %.1f ms, ratio %.2f, heap grew %.1f MB\n\n", rules,
                separators, separatorRatio, growth);
    const bool separatorsPass = separators > 0 && separatorRatio <= 1.0 && growth * 1e6 < kLargeFileBytes;
    std::printf("goal rule_import_20mb_separators: %.2fx 20 MB of rules, heap +%.1f MB "
                "(target <= 1.0x, < %.0f MB) %s\n",
                separatorRatio, growth, kLargeFileBytes / 1e6, separatorsPass ? "PASS" : "FAIL");
    benchmark::Shutdown();
    return 0;
}
