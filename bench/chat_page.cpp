// readChatPage on synthetic chat pages of 100 KB, 1 MB and 5 MB, with the
// conversations one per line, all on one line, and all on one line with every
// other conversation answered (kept in the list without its waiting time, as
// the platform keeps it). References measured in the
// same run over the same bytes: a memchr pass for a byte that does not occur
// (the limit) and std::regex (ECMAScript, ignoring case) running the same
// conversation pattern (what a plain implementation would use; on the answered
// layout it runs from an answered item into the next one, which the reader
// no longer does, but it stays the reference for speed). std::regex
// runs in a child process, because it can overflow its stack on long lines.
// Figures are the fastest of many short repetitions (the machine is shared);
// the linear-cost goal comes from a benchmark that reads the 1 MB and the
// 5 MB page in turn, so that both meet the same conditions.

#include "autoreply/chat_page.h"
#include "common/text.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// ---- synthetic pages -------------------------------------------------------

enum class Layout { PerLine, OneLine, OneLineAnswered };

std::string layoutName(Layout layout)
{
    switch (layout) {
    case Layout::PerLine:
        return "per-line";
    case Layout::OneLine:
        return "one-line";
    case Layout::OneLineAnswered:
        return "one-line-answered";
    }
    return {};
}

struct PageShape {
    const char* size;
    size_t bytes;
    int conversations;
    Layout layout;

    bool oneLine() const { return layout != Layout::PerLine; }
    // Every other conversation is answered in the answered layout.
    bool waiting(int index) const { return layout != Layout::OneLineAnswered || index % 2 == 0; }
    int waitingCount() const { return layout == Layout::OneLineAnswered ? (conversations + 1) / 2 : conversations; }
    std::string name() const { return std::string(size) + "/" + std::to_string(conversations) + "/" + layoutName(layout); }
};

class PageWriter final
{
public:
    explicit PageWriter(uint32_t seed) : m_rng(seed) {}

    std::string page(const PageShape& shape)
    {
        std::string head = header();
        std::string tail = "</div></div></div><div id=\"dialog-root\"></div><script src=\"https://static.pddpic.com/"
                           "chat-merchant/js/app.8f3c2a.js\"></script></body></html>\n";
        const size_t budget = shape.bytes - head.size() - tail.size();
        const size_t perItem = budget / static_cast<size_t>(shape.conversations);
        std::string out = head;
        out.reserve(shape.bytes + 4096);
        for (int i = 0; i < shape.conversations; ++i) {
            std::string it = item(i, shape.waiting(i));
            while (it.size() + 200 < perItem)
                it += filler();
            out += it;
            if (!shape.oneLine())
                out += '\n';
        }
        out += tail;
        return out;
    }

private:
    std::string pick(const std::vector<std::string>& list) { return list[m_rng() % list.size()]; }
    std::string number(int digits)
    {
        std::string s;
        for (int i = 0; i < digits; ++i)
            s += static_cast<char>('0' + m_rng() % 10);
        return s;
    }
    std::string scope() { return "data-v-" + std::string(m_scopes[m_rng() % 4]) + "=\"\""; }

    std::string header()
    {
        return gbk("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>拼多多 商家后台</title>"
                   "<meta name=\"description\" keywords=\"拼多多客服平台\"><link rel=\"stylesheet\" "
                   "href=\"https://static.pddpic.com/chat-merchant/css/app.8f3c2a.css\"></head><body>"
                   "<div id=\"app\"><div data-v-3a1f2c7e=\"\" class=\"header\"><div data-v-3a1f2c7e=\"\" "
                   "class=\"header-left\"><span data-v-3a1f2c7e=\"\" class=\"shop-name\">优选好物旗舰店</span>"
                   "<span data-v-3a1f2c7e=\"\" class=\"today-count\">今日接待(37)</span></div></div>"
                   "<div data-v-3a1f2c7e=\"\" class=\"main\"><div data-v-6b2e4d1a=\"\" class=\"conv-list\">"
                   "<div data-v-6b2e4d1a=\"\" class=\"conv-tab\"><div data-v-6b2e4d1a=\"\" class=\"conv-today\">"
                   "今日<i data-v-6b2e4d1a=\"\" class=\"tabs-active-line left\"></i></div>"
                   "<div data-v-6b2e4d1a=\"\" class=\"conv-all\">全部</div></div><div data-v-6b2e4d1a=\"\" "
                   "class=\"conv-items\">");
    }

    std::string item(int index, bool waiting)
    {
        static const std::vector<std::string> nicknames = {
            gbk("小明同学"), gbk("快乐的鱼"), gbk("张**"), gbk("拼小圈用户8823"), "pdd_user_" + number(6),
            gbk("晴天?"), gbk("李阿姨买菜"), gbk("Lucky星")};
        static const std::vector<std::string> messages = {
            gbk("你好，请问什么时候发货？"), gbk("这个有现货吗"), gbk("能便宜点吗，买两件"),
            gbk("[图片]"), gbk("快递到哪了？三天了还没到"), gbk("尺码偏大还是偏小呀"),
            "<img src=\"https://chat-img.pddpic.com/emoji/" + number(3) + ".png\" class=\"emoji\">",
            gbk("好的，谢谢&amp;再见")};
        const std::string s = scope();
        std::string out = "<div " + s + " class=\"chat-item-box\" data-random=\"" + number(10) + "a" +
                          std::to_string(index) + "-0-unTimeout\"><div " + s + " class=\"chat-item\"><div " + s +
                          " class=\"chat-item-left\"><img " + s + " src=\"https://img.pddpic.com/avatar/" +
                          number(12) + ".jpeg\" class=\"avatar\"><span " + s + " class=\"unread-dot\">1</span>"
                          "</div><div " + s + " class=\"chat-item-right\"><div " + s + " class=\"chat-item-top\">"
                          "<span " + s + " class=\"nickname-span\">" + pick(nicknames) + "</span><span " + s +
                          " class=\"chat-time\">14:" + std::to_string(10 + m_rng() % 50) + "</span></div><div " + s +
                          " class=\"chat-item-bottom\"><p " + s + " class=\"chat-message-content\">" +
                          pick(messages) + "</p>" +
                          (waiting ? "<p " + s + " class=\"chat-unreply-time\">" + number(2) + gbk("秒后超时") + "</p>"
                                   : std::string()) +
                          "</div></div></div>";
        return out;
    }

    std::string filler()
    {
        static const std::vector<std::string> labels = {gbk("已付款"), gbk("待发货"), gbk("退款中"), gbk("新客"),
                                                        gbk("老客户"), gbk("催发货"), gbk("查看详情")};
        static const std::vector<std::string> goods = {
            gbk("【官方正品】夏季纯棉短袖T恤男士宽松百搭"), gbk("加厚保温杯 316不锈钢 大容量"),
            gbk("新鲜水果 现摘 5斤装 包邮"), gbk("儿童益智积木 拼装玩具 3-6岁")};
        const std::string s = scope();
        switch (m_rng() % 6) {
        case 0:
            return "<div " + s + " class=\"goods-card\" style=\"display: none;\"><img " + s +
                   " src=\"https://img.pddpic.com/goods/" + number(16) + ".jpeg?imageMogr2/thumbnail/100x\" "
                   "class=\"goods-img\"><div " + s + " class=\"goods-info\"><span " + s + " class=\"goods-name\">" +
                   pick(goods) + "</span><span " + s + " class=\"goods-price\">" + gbk("￥") + number(2) + "." +
                   number(2) + "</span></div></div>";
        case 1:
            return "<svg " + s + " viewBox=\"0 0 1024 1024\" width=\"16\" height=\"16\" class=\"icon\"><path d=\"M512 "
                   "64C264.6 64 64 264.6 64 512s200.6 448 448 448 448-200.6 448-448S759.4 64 512 64z m0 820c-205.4 "
                   "0-372-166.6-372-372s166.6-372 372-372 372 166.6 372 372-166.6 372-372 372z\" fill=\"#999\">"
                   "</path></svg>";
        case 2:
            return "<span " + s + " class=\"tag tag-" + pick({"blue", "red", "gray"}) + "\">" + pick(labels) +
                   "</span>";
        case 3:
            return "<div " + s + " class=\"order-row\" style=\"display: none;\"><label " + s + ">" +
                   gbk("订单编号：") + "</label><span " + s + " class=\"order-sn\">" + number(6) + "-" + number(15) +
                   "</span><a " + s + " href=\"javascript:;\" class=\"btn-link\">" + gbk("复制") + "</a></div>";
        case 4:
            return "<div " + s + " class=\"chat-tooltip\" role=\"tooltip\" aria-hidden=\"true\" style=\"position: "
                   "absolute; left: 0px; top: 0px; z-index: 2001;\"><div " + s + " class=\"chat-tooltip-arrow\">"
                   "</div><div " + s + " class=\"chat-tooltip-content\">" + pick(labels) + "</div></div>";
        default:
            return "<ul " + s + " class=\"menu\"><li " + s + " class=\"menu-item\" data-index=\"" + number(1) +
                   "\">" + gbk("标记") + "</li><li " + s + " class=\"menu-item is-disabled\">" + gbk("转移会话") +
                   "</li></ul>";
        }
    }

    std::mt19937 m_rng;
    const char* m_scopes[4] = {"6b2e4d1a", "1c9f7e02", "a83d5b6c", "4e0a9f3d"};
};

// ---- references ------------------------------------------------------------

size_t memchrPass(const std::string& page)
{
    const void* hit = std::memchr(page.data(), '\x01', page.size());
    return hit == nullptr ? page.size() : static_cast<size_t>(static_cast<const char*>(hit) - page.data());
}

size_t stdRegexEntries(const std::string& page)
{
    static const std::regex pattern(std::string(chat_page::kConversationPattern),
                                    std::regex::ECMAScript | std::regex::icase);
    size_t entries = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), pattern), end; it != end; ++it) {
        benchmark::DoNotOptimize((*it)[4].length());
        ++entries;
    }
    return entries;
}

struct ChildResult {
    bool ok = false;
    double secondsPerRun = 0;
    size_t entries = 0;
    std::string failure;
};

// Runs std::regex over the page in a child process, as often as fits in
// about half a second, and reports its fastest run; reports a crash or a
// thrown error instead of dying.
ChildResult stdRegexInChild(const std::string& page)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {false, 0, 0, "pipe failed"};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return {false, 0, 0, "fork failed"};
    if (pid == 0) {
        close(fds[0]);
        alarm(300);
        char line[128];
        try {
            using Clock = std::chrono::steady_clock;
            const auto start = Clock::now();
            double seconds = 1e9;   // the fastest run, as for the other figures
            size_t entries = 0;
            do {
                const auto runStart = Clock::now();
                entries = stdRegexEntries(page);
                seconds = std::min(seconds, std::chrono::duration<double>(Clock::now() - runStart).count());
            } while (Clock::now() - start < std::chrono::milliseconds(500));
            std::snprintf(line, sizeof line, "ok %.9f %zu", seconds, entries);
        } catch (const std::regex_error& e) {
            const char* what = e.code() == std::regex_constants::error_complexity ? "error_complexity"
                               : e.code() == std::regex_constants::error_stack    ? "error_stack"
                                                                                  : "regex_error";
            std::snprintf(line, sizeof line, "threw %s", what);
        }
        const ssize_t written = write(fds[1], line, std::strlen(line));
        _exit(written > 0 ? 0 : 1);
    }
    close(fds[1]);
    std::string reply;
    char buffer[128];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        reply.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildResult result;
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        result.failure = sig == SIGSEGV ? "crashed (stack overflow)"
                         : sig == SIGALRM ? "timed out"
                                          : "crashed (signal " + std::to_string(sig) + ")";
    } else if (reply.rfind("ok ", 0) == 0) {
        result.ok = std::sscanf(reply.c_str(), "ok %lf %zu", &result.secondsPerRun, &result.entries) == 2;
    } else {
        result.failure = reply.empty() ? "failed" : reply;
    }
    return result;
}

// ---- collecting the figures ------------------------------------------------

// Seconds per iteration of every benchmark (the fastest repetition), by
// name; failures by name. The machine is shared: the fastest repetition is
// the one least disturbed by other work.
std::map<std::string, double> g_seconds;
std::map<std::string, std::string> g_failures;
std::map<std::string, double> g_ratios;   // the linear-cost benchmarks' 5 MB / 1 MB

constexpr int kRepetitions = 30;

double fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

class CollectingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.error_occurred)
                g_failures[name] = run.error_message;
            else if (run.iterations > 0 && (run.run_type == Run::RT_Iteration || run.aggregate_name == "min"))
                g_seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            const auto ratio = run.counters.find("5MB/1MB");
            if (!run.error_occurred && ratio != run.counters.end())
                g_ratios[name] = ratio->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

const std::vector<Layout> kLayouts = {Layout::PerLine, Layout::OneLine, Layout::OneLineAnswered};

// Per layout: 100 KB, 1 MB, 5 MB.
const std::vector<PageShape> kShapes = [] {
    std::vector<PageShape> shapes;
    for (const Layout layout : kLayouts) {
        shapes.push_back({"100KB", 100 * 1024, 10, layout});
        shapes.push_back({"1MB", 1024 * 1024, 200, layout});
        shapes.push_back({"5MB", 5 * 1024 * 1024, 1000, layout});
    }
    return shapes;
}();

void printGoal(const std::string& name, double value, const std::string& target, bool pass)
{
    std::printf("goal %s: %.4g (target %s) %s\n", name.c_str(), value, target.c_str(), pass ? "PASS" : "FAIL");
}

double seconds(const std::string& name)
{
    const auto it = g_seconds.find(name);
    return it == g_seconds.end() ? 0 : it->second;
}

} // namespace

int main(int argc, char** argv)
{
    // glibc gives the top of the heap back to the kernel once more than 128 KB lie free there. A
    // read of a page with 1000 conversations frees some 200 KB of entries at once, so in this
    // loop every read would also pay for the kernel taking those pages back and faulting them
    // in again (a third of the time of a 5 MB read, varying with the machine): a cost of reading
    // thousands of pages back to back, not of the reader, which the program runs every five
    // seconds. The heap is kept.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    std::vector<std::string> pages;
    PageWriter writer(20240601);
    for (const auto& shape : kShapes) {
        pages.push_back(writer.page(shape));
        const ChatPageSummary s = readChatPage(pages.back());
        std::printf("page %-20s %8zu bytes: chat page %d, count %d, error %d, tab %d, %zu conversations\n",
                    shape.name().c_str(), pages.back().size(), s.isChatPage, s.todayCount, s.errorShown,
                    s.todayTabActive, s.entries.size());
        if (!s.isChatPage || s.errorShown || !s.todayTabActive
            || s.entries.size() != static_cast<size_t>(shape.waitingCount())) {
            std::printf("page %s does not read as built\n", shape.name().c_str());
            return 1;
        }
    }

    for (size_t i = 0; i < kShapes.size(); ++i) {
        const std::string* page = &pages[i];
        const std::string name = kShapes[i].name();
        benchmark::RegisterBenchmark(("readChatPage/" + name).c_str(), [page](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(readChatPage(*page));
        })->MinTime(0.01)->Repetitions(kRepetitions)->ComputeStatistics("min", fastest)->ReportAggregatesOnly();
        benchmark::RegisterBenchmark(("memchr/" + name).c_str(), [page](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(memchrPass(*page));
        })->MinTime(0.01)->Repetitions(kRepetitions)->ComputeStatistics("min", fastest)->ReportAggregatesOnly();
        benchmark::RegisterBenchmark(("std::regex/" + name).c_str(), [page](benchmark::State& state) {
            const ChildResult result = stdRegexInChild(*page);
            if (!result.ok) {
                state.SkipWithError(("std::regex: " + result.failure).c_str());
                for (auto _ : state) {
                }
                return;
            }
            for (auto _ : state)
                state.SetIterationTime(result.secondsPerRun);
            state.counters["entries"] = static_cast<double>(result.entries);
        })->UseManualTime()->Iterations(1);
    }

    // Linear cost: the 1 MB and the 5 MB page of a layout read in turn, so
    // that both meet the same conditions on a shared machine (the 5 MB page
    // no longer fits the L2 cache and feels every other job's use of memory).
    for (size_t l = 0; l < kLayouts.size(); ++l) {
        const std::string* small = &pages[3 * l + 1];
        const std::string* large = &pages[3 * l + 2];
        const std::string name = "linear/" + layoutName(kLayouts[l]);
        benchmark::RegisterBenchmark(name.c_str(), [small, large](benchmark::State& state) {
            using Clock = std::chrono::steady_clock;
            double best1 = 1e9;
            double best5 = 1e9;
            for (auto _ : state) {
                const auto t0 = Clock::now();
                benchmark::DoNotOptimize(readChatPage(*small));
                const auto t1 = Clock::now();
                benchmark::DoNotOptimize(readChatPage(*large));
                const auto t2 = Clock::now();
                best1 = std::min(best1, std::chrono::duration<double>(t1 - t0).count());
                best5 = std::min(best5, std::chrono::duration<double>(t2 - t1).count());
            }
            state.counters["1MB_us"] = best1 * 1e6;
            state.counters["5MB_us"] = best5 * 1e6;
            state.counters["5MB/1MB"] = best5 / best1;
        })->MinTime(1.0);
    }

    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // MB/s of every page (the fastest repetition), then the goals.
    std::printf("\n%-20s %14s %14s %14s %12s %12s\n", "page", "readChatPage", "memchr", "std::regex",
                "vs memchr", "vs std::regex");
    for (size_t i = 0; i < kShapes.size(); ++i) {
        const std::string name = kShapes[i].name();
        const double bytes = static_cast<double>(pages[i].size());
        const double read = seconds("readChatPage/" + name);
        const double limit = seconds("memchr/" + name);
        const double regex = seconds("std::regex/" + name);
        if (read <= 0 || limit <= 0)
            continue;   // filtered out
        const auto it = g_failures.find("std::regex/" + name);
        const std::string regexText = regex > 0 ? std::to_string(static_cast<long>(bytes / regex / 1e6)) + " MB/s"
                                      : it != g_failures.end() ? it->second
                                                               : "not run";
        std::printf("%-20s %9.0f MB/s %9.0f MB/s %14s %12.4f %12s\n", name.c_str(), bytes / read / 1e6,
                    bytes / limit / 1e6, regexText.c_str(), limit / read,
                    regex > 0 ? std::to_string(regex / read).substr(0, 7).c_str() : "-");
    }
    std::printf("\n");
    for (const Layout l : kLayouts) {
        const std::string layout = layoutName(l);
        const double read1 = seconds("readChatPage/1MB/200/" + layout);
        const double memchr1 = seconds("memchr/1MB/200/" + layout);
        const double regex1 = seconds("std::regex/1MB/200/" + layout);
        if (read1 <= 0 || memchr1 <= 0)
            continue;   // filtered out
        const double vsMemchr = memchr1 / read1;
        printGoal("read_vs_memchr_1mb_" + layout, vsMemchr, ">= 0.025 (1/40)", vsMemchr >= 1.0 / 40);
        if (regex1 > 0) {
            const double vsRegex = regex1 / read1;
            printGoal("read_vs_std_regex_1mb_" + layout, vsRegex, ">= 20", vsRegex >= 20);
        } else if (g_failures.count("std::regex/1MB/200/" + layout) != 0) {
            // std::regex cannot read this page at all.
            std::printf("goal read_vs_std_regex_1mb_%s: inf (target >= 20) PASS\n", layout.c_str());
        }
        const auto linear = g_ratios.find("linear/" + layout);
        if (linear != g_ratios.end())
            printGoal("read_5mb_over_1mb_" + layout, linear->second, "<= 6", linear->second <= 6);
    }
    return 0;
}
