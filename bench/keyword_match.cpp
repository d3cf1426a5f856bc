// Keyword lookup through the rule database against the same matching over
// rules already held in memory.
//
// Goal: with 10,000 enabled rules a lookup through the database costs at most
// three times the in-memory lookup, for a message that matches the last rule
// and for one that matches none.

#include "autoreply/reply_choice.h"
#include "common/text.h"
#include "core/rule_database.h"
#include "core/rule_store.h"

#include "recording_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

// GCC 12 warns falsely (-Wrestrict) about the std::string copies of makeRules once they are
// inlined into main at -O3.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

using namespace korvane;

namespace {

constexpr int kRuleCounts[] = {10, 1000, 10000};
constexpr double kTargetRatio = 3.0;

enum MessageKind : int { MatchesLastRule = 0, MatchesNoRule = 1 };

const char* messageKindName(int kind)
{
    return kind == MatchesLastRule ? "last_rule" : "no_rule";
}

const std::string& message(int kind)
{
    // Neither message holds a digit; every keyword but those of the last rule does.
    static const std::string matching = gbk("你好，请问最后规则的价格是多少呢");
    static const std::string missing = gbk("你好，请问这个商品什么时候发货呢");
    return kind == MatchesLastRule ? matching : missing;
}

// Rules with several keywords each and the three match kinds in turn; only
// the last rule can match the message of MatchesLastRule.
std::vector<KeywordRule> makeRules(int count)
{
    std::vector<KeywordRule> rules;
    const char* const kinds[] = {"0", "1", "2"};
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        std::string keyword = gbk("问") + n + gbk("价,") + "k" + n + gbk("号,货") + n;
        std::string kind = kinds[i % 3];
        if (i == count - 1) {
            keyword = gbk("甲") + n + "," + gbk("最后规则");
            kind = "1";
        }
        rules.push_back({0, "1", kind, keyword, gbk("回复") + n});
    }
    return rules;
}

struct Fixture {
    std::filesystem::path folder;
    RuleDatabase database;
    std::vector<KeywordRule> inMemory;
};

std::filesystem::path benchFolder()
{
    static const std::filesystem::path folder = [] {
        std::random_device device;
        auto path = std::filesystem::temp_directory_path()
            / ("korvane-bench-keyword-match-" + std::to_string(device()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

Fixture& fixture(int count)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[count];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        const std::filesystem::path path = benchFolder() / ("rules-" + std::to_string(count) + ".db");
        RuleStore writer;
        if (!RuleStore::writeTemplate(path) || !writer.open(path)
            || !writer.replaceAllRules(makeRules(count), {}) || !slot->database.open(path))
            std::fprintf(stderr, "cannot build the rule database %s\n", path.string().c_str());
        slot->inMemory = writer.readEnabledKeywordRules();
    }
    return *slot;
}

// Runs lookup(fixture, message) for the rule count and message kind of the
// run, and checks the reply of the last lookup.
template<typename Lookup>
void measure(benchmark::State& state, Lookup lookup)
{
    const int count = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    Fixture& f = fixture(count);
    std::string reply;
    for (auto _ : state) {
        reply = lookup(f, message(kind));
        benchmark::DoNotOptimize(reply);
    }
    const std::string expected = kind == MatchesLastRule ? gbk("回复") + std::to_string(count - 1) : "";
    if (reply != expected)
        state.SkipWithError("wrong reply");
}

void BM_Database(benchmark::State& state)
{
    measure(state, [](Fixture& f, const std::string& text) { return matchKeywordRule(f.database, text); });
}

void BM_InMemory(benchmark::State& state)
{
    measure(state, [](Fixture& f, const std::string& text) { return matchKeywordRule(f.inMemory, text); });
}

// For comparison: reading and converting every enabled row on each lookup.
void BM_FreshQuery(benchmark::State& state)
{
    measure(state, [](Fixture& f, const std::string& text) {
        return matchKeywordRule(f.database.connection()->readEnabledKeywordRules(), text);
    });
}

void ruleArguments(benchmark::internal::Benchmark* b)
{
    for (const int count : kRuleCounts) {
        b->Args({count, MatchesLastRule});
        b->Args({count, MatchesNoRule});
    }
}

BENCHMARK(BM_Database)->Apply(ruleArguments);
BENCHMARK(BM_InMemory)->Apply(ruleArguments);
BENCHMARK(BM_FreshQuery)->Apply(ruleArguments);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    korvane::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-8s %-10s %14s %14s %14s %8s\n", "rules", "message", "database ns", "in memory ns",
                "fresh query ns", "ratio");
    struct Goal {
        std::string name;
        double ratio;
    };
    std::vector<Goal> goals;
    for (const int count : kRuleCounts) {
        for (const int kind : {MatchesLastRule, MatchesNoRule}) {
            const std::string args = "/" + std::to_string(count) + "/" + std::to_string(kind);
            const double database = reporter.time("BM_Database" + args);
            const double inMemory = reporter.time("BM_InMemory" + args);
            const double fresh = reporter.time("BM_FreshQuery" + args);
            const double ratio = inMemory > 0 ? database / inMemory : 0.0;
            std::printf("%-8d %-10s %14.0f %14.0f %14.0f %8.2f\n", count, messageKindName(kind), database,
                        inMemory, fresh, ratio);
            if (count == 10000)
                goals.push_back({std::string("keyword_match_10000_") + messageKindName(kind), ratio});
        }
    }
    std::printf("\n");
    for (const Goal& goal : goals) {
        const bool pass = goal.ratio > 0 && goal.ratio <= kTargetRatio;
        std::printf("goal %s: %.2fx in-memory (target <= %.1fx) %s\n", goal.name.c_str(), goal.ratio,
                    kTargetRatio, pass ? "PASS" : "FAIL");
    }

    std::error_code ec;
    std::filesystem::remove_all(benchFolder(), ec);
    benchmark::Shutdown();
    return 0;
}
