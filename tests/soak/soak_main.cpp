// korvane-soak: the real korvane program over a long stretch of work, against the platform
// simulator on the X server of $DISPLAY. Buyers write one after another (the next once the one
// before has its reply, so that one reply goes out per poll); the soak checks that every buyer
// got exactly the reply its rules give, once, and samples the memory of the program's process
// tree: the main process (the program's own) apart from Chromium's helper processes (the page
// renderers and their zygotes). It ends with "goal" lines; the exit code is 0 when every goal
// passes, 1 when one fails, 2 for a wrong option and 77 when there is no X server to run on.
//   korvane-soak --program <korvane> [--buyers N] [--sample-every S] [--settle S]
//                [--growth-target MB] [--main-growth-per-reply KB] [--chromium <program>|none]
//                [--ratio-target R] [--keep]
#include "buyer_script.h"
#include "child_process.h"
#include "process_memory.h"
#include "x11_input.h"

#include "common/text.h"
#include "core/app_state.h"
#include "core/rule_store.h"
#include "core/settings_store.h"
#include "platform-sim/platform_simulator.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace korvane;
using namespace korvane::soak;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSkipped = 77;
// How long the program may take to show its browser window and load the chat page: well under
// a minute alone, but more on a machine busy with builds or under a heap profiler.
constexpr auto kStartTimeout = 180s;
const MerchantProfile kMerchant{"soak_merchant", "耐久测试小店", {}, "13800000000", 700800900, {}};

// Ctrl-C or a terminate request: the soak stops its programs and reports what it has.
volatile sig_atomic_t g_interrupted = 0;

void interrupt(int)
{
    g_interrupted = 1;
}

// Sleeps in short steps; false when the soak was interrupted.
bool sleepUnlessInterrupted(Clock::duration duration)
{
    const auto end = Clock::now() + duration;
    while (!g_interrupted && Clock::now() < end)
        std::this_thread::sleep_for(100ms);
    return !g_interrupted;
}

struct Options {
    fs::path program;
    int buyers = 300;
    std::chrono::seconds sampleEvery{30};
    std::chrono::seconds settle{60};  // replies before the growth is counted
    double growthTargetMb = 30;
    // What the main process may grow per reply: the chat page fires a tracking request with
    // every reply and never reads its answer, which the engine once held in the main process
    // (some 16 KB each) until the page went.
    double mainGrowthPerReplyKb = 8;
    std::string chromium = "/usr/bin/chromium";  // "none": no comparison
    double ratioTarget = 0.75;
    bool keep = false;
};

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--keep") {
            options.keep = true;
            continue;
        }
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        const bool isNumber = end && *end == '\0' && number > 0;
        if (option == "--program")
            options.program = value;
        else if (option == "--chromium")
            options.chromium = value;
        else if (option == "--buyers" && isNumber)
            options.buyers = static_cast<int>(number);
        else if (option == "--sample-every" && isNumber)
            options.sampleEvery = std::chrono::seconds(static_cast<int>(number));
        else if (option == "--settle" && isNumber)
            options.settle = std::chrono::seconds(static_cast<int>(number));
        else if (option == "--growth-target" && isNumber)
            options.growthTargetMb = number;
        else if (option == "--main-growth-per-reply" && isNumber)
            options.mainGrowthPerReplyKb = number;
        else if (option == "--ratio-target" && isNumber)
            options.ratioTarget = number;
        else
            return std::nullopt;
    }
    if (options.program.empty() || options.buyers < 1)
        return std::nullopt;
    return options;
}

// The flags the program's Chromium gets, and the plain Chromium of the comparison the same:
// those of the environment's QTWEBENGINE_CHROMIUM_FLAGS, else none, so that the views draw as
// the program draws them on a desktop (without a GPU, through Mesa's software GL, where the
// frames' blocks once grew the heap); as root Chromium refuses to run with its sandbox.
std::string chromiumFlags()
{
    const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::string flags = given ? given : "";
    if (::geteuid() == 0 && flags.find("--no-sandbox") == std::string::npos)
        flags += " --no-sandbox";
    return flags;
}

std::string minutesText(Clock::duration elapsed)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

void printGoal(const std::string& name, const std::string& value, const std::string& target, bool pass)
{
    std::printf("goal %s: %s (target %s) %s\n", name.c_str(), value.c_str(), target.c_str(), pass ? "PASS" : "FAIL");
    std::fflush(stdout);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Sample {
    Clock::duration sinceFirstReply;
    int replies = 0;
    TreeMemory memory;
};

class Soak final
{
public:
    Soak(Options options, fs::path work, X11Input& x11)
        : m_options(std::move(options)), m_work(std::move(work)), m_x11(x11)
    {
    }

    // The goals' verdict: true when all passed.
    bool run();

private:
    bool startProgram();
    bool setUpAccount();
    bool playBuyers();
    // Keeps the sampling going while waiting; false when the program has ended.
    bool waitFor(const std::function<bool()>& condition, Clock::duration timeout);
    void sampleWhenDue();
    void takeSample();
    bool pressKeyInChatPage();
    int repliesSoFar() const { return static_cast<int>(m_sim.replies().size()); }
    void printCurve() const;
    bool reportGrowth() const;
    bool reportAgainstChromium();
    std::optional<double> chromiumPssMb();

    Options m_options;
    fs::path m_work;
    PlatformSimulator m_sim;
    ChildProcess m_program;
    X11Input& m_x11;
    std::vector<BuyerTurn> m_buyers;
    std::optional<Clock::time_point> m_firstReply;
    Clock::time_point m_nextSample;
    std::vector<Sample> m_samples;
    Clock::time_point m_lastKeyPress;
};

bool Soak::startProgram()
{
    if (!m_sim.start())
        return false;
    m_sim.signIn(kMerchant);
    const fs::path home = m_work / "home";
    fs::create_directories(home);
    if (!m_program.start({m_options.program.string(), "--platform-url", m_sim.baseUrl(), "--home", home.string()},
                         {{"QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags()}}, m_work / "korvane.log")) {
        std::fprintf(stderr, "soak: cannot start %s\n", m_options.program.c_str());
        return false;
    }
    std::printf("soak: korvane (process %d) against %s, program folder %s\n", m_program.pid(),
                m_sim.baseUrl().c_str(), home.c_str());
    std::fflush(stdout);
    return true;
}

// Once the floating bar has set up the account: the keyword rules, and keyword and random
// replies switched on, as the settings window would store them.
bool Soak::setUpAccount()
{
    const fs::path account = m_work / "home" / "data" / kMerchant.userName;
    if (!waitFor([&] { return fs::exists(account / "autoreply.db"); }, 120s)) {
        std::fprintf(stderr, "soak: the account was not set up\n");
        return false;
    }
    RuleStore rules;
    if (!rules.open(account / "autoreply.db"))
        return false;
    for (const SoakRule& rule : soakRules()) {
        if (!rules.insertKeywordRule("1", rule.matchType, utf8ToAnsi(rule.keyword), utf8ToAnsi(rule.reply)))
            return false;
    }
    AppState state;
    state.accountDir.set(account);
    const SettingsStore settings(state);
    return settings.write(Setting::KeywordsReply, true) && settings.write(Setting::RandomReply, true);
}

bool Soak::waitFor(const std::function<bool()>& condition, Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (condition())
            return true;
        if (!m_program.isRunning()) {
            std::fprintf(stderr, "soak: korvane has ended\n");
            return false;
        }
        if (g_interrupted)
            return false;
        sampleWhenDue();
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

void Soak::sampleWhenDue()
{
    if (m_firstReply && Clock::now() >= m_nextSample) {
        takeSample();
        m_nextSample += m_options.sampleEvery;
    }
}

void Soak::takeSample()
{
    const Sample sample{Clock::now() - *m_firstReply, repliesSoFar(), treeMemory(m_program.pid())};
    m_samples.push_back(sample);
    std::printf("soak: %s  replies %4d  anonymous %7.1f MB (main process %6.1f MB, helper processes %6.1f MB)  "
                "PSS %7.1f MB  processes %d\n",
                minutesText(sample.sinceFirstReply).c_str(), sample.replies, sample.memory.total.anonymousMb,
                sample.memory.main.anonymousMb, sample.memory.helpers().anonymousMb, sample.memory.total.pssMb,
                sample.memory.processes);
    std::fflush(stdout);
}

// The keyboard gate: nothing is typed until the user has pressed a key in the chat page and
// left the keyboard alone for a second. A click into the chat pane, then Shift.
bool Soak::pressKeyInChatPage()
{
    std::optional<ScreenWindow> window;
    if (!waitFor([&] { return (window = m_x11.findMainWindow(m_program.pid())).has_value(); }, kStartTimeout)) {
        std::fprintf(stderr, "soak: korvane shows no browser window (%s)\n",
                     m_x11.describeWindowsOf(m_program.pid()).c_str());
        return false;
    }
    m_lastKeyPress = Clock::now();
    return m_x11.clickAndTapShift(*window, window->width * 3 / 4, window->height / 2);
}

bool Soak::playBuyers()
{
    if (!waitFor([&] { return m_sim.chatPageLoads() > 0; }, kStartTimeout) || !pressKeyInChatPage())
        return false;
    for (int i = 0; i < m_options.buyers; ++i) {
        m_buyers.push_back(buyerTurn(i));
        const BuyerTurn& buyer = m_buyers.back();
        m_sim.addBuyer(buyer.id, buyer.nickname);
        m_sim.buyerWrites(buyer.id, buyer.message);
        const bool answered = waitFor(
            [&] {
                // Until the first reply the chat page may not have had its key press yet (the
                // page was still loading): press again now and then.
                if (!m_firstReply && Clock::now() - m_lastKeyPress > 15s)
                    pressKeyInChatPage();
                for (const ChatText& reply : m_sim.replies()) {
                    if (reply.buyerId == buyer.id)
                        return true;
                }
                return false;
            },
            30s);
        if (!m_program.isRunning() || g_interrupted)
            return false;
        if (answered && !m_firstReply) {
            m_firstReply = Clock::now();
            m_nextSample = *m_firstReply;
            sampleWhenDue();
        }
    }
    // A reply sent twice would come one poll later.
    waitFor([] { return false; }, 6s);
    if (m_firstReply)
        takeSample();
    return m_program.isRunning();
}

void Soak::printCurve() const
{
    std::printf("soak: memory curve (MB: anonymous / PSS of the process tree; anonymous of the main process, "
                "of the helper processes):\n");
    auto mark = Clock::duration::zero();
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        const Sample& sample = m_samples[i];
        const bool last = i + 1 == m_samples.size();
        if (sample.sinceFirstReply < mark && !last)
            continue;
        std::printf("soak:   %s  %4d replies  %7.1f / %7.1f  main %6.1f  helpers %6.1f\n",
                    minutesText(sample.sinceFirstReply).c_str(), sample.replies, sample.memory.total.anonymousMb,
                    sample.memory.total.pssMb, sample.memory.main.anonymousMb, sample.memory.helpers().anonymousMb);
        while (mark <= sample.sinceFirstReply)
            mark += 5min;
    }
}

// A plain Chromium holding the same two pages: the median of its PSS sampled every ten seconds
// from half a minute to a minute and a half after its start.
std::optional<double> Soak::chromiumPssMb()
{
    const fs::path profile = m_work / "chromium-profile";
    std::vector<std::string> arguments = {m_options.chromium};
    const std::string flags = chromiumFlags();
    for (std::size_t from = 0; from < flags.size();) {
        const std::size_t to = std::min(flags.find(' ', from), flags.size());
        if (to > from)
            arguments.push_back(flags.substr(from, to - from));
        from = to + 1;
    }
    for (const char* flag : {"--no-first-run", "--disable-background-networking", "--disable-component-update",
                             "--disable-sync", "--new-window"})
        arguments.emplace_back(flag);
    arguments.push_back("--user-data-dir=" + profile.string());
    arguments.push_back(m_sim.baseUrl() + "/chat-merchant/index.html?r=0.123456789012345");
    arguments.push_back(m_sim.baseUrl() + "/home");

    ChildProcess chromium;
    if (!chromium.start(arguments, {}, m_work / "chromium.log") || !sleepUnlessInterrupted(30s))
        return std::nullopt;
    std::vector<double> pss;
    int processes = 0;
    for (int i = 0; i < 7 && chromium.isRunning(); ++i) {
        if (i > 0 && !sleepUnlessInterrupted(10s))
            return std::nullopt;
        const TreeMemory memory = treeMemory(chromium.pid(), profile.string());
        pss.push_back(memory.total.pssMb);
        processes = memory.processes;
    }
    if (!chromium.isRunning() || pss.empty())
        return std::nullopt;
    chromium.stop(profile.string());
    std::printf("soak: plain Chromium with the chat page and the back office: PSS %.1f MB (median of %zu samples, "
                "%.1f to %.1f) in %d processes\n",
                median(pss), pss.size(), *std::min_element(pss.begin(), pss.end()),
                *std::max_element(pss.begin(), pss.end()), processes);
    return median(pss);
}

bool Soak::run()
{
    const bool played = startProgram() && setUpAccount() && playBuyers();
    const std::vector<std::string> randomReplies = [] {
        std::vector<std::string> texts;
        for (const std::string& reply : defaultRandomReplies())
            texts.push_back(ansiToUtf8(reply));
        return texts;
    }();
    const ReplyCheck check = checkReplies(m_buyers, m_sim.replies(), randomReplies);
    for (const std::string& problem : check.problems)
        std::printf("soak: %s\n", problem.c_str());
    std::printf("soak: the chat page fired %d tracking reports and read none of their answers\n",
                m_sim.trackingReports());
    m_program.stop();

    const bool repliesPass = played && check.correct == m_options.buyers;
    printGoal("soak_replies_correct", std::to_string(check.correct) + "/" + std::to_string(m_options.buyers), "all",
              repliesPass);
    const bool growthPass = reportGrowth();
    const bool chromiumPass = reportAgainstChromium();
    return repliesPass && growthPass && chromiumPass;
}

// The growth of the anonymous memory after the first minute of replies. The process tree's: from
// the first sample after that minute to the last one. The main process's: from the lowest sample
// of the minute from that one on to the lowest of the last minute, since without a GPU a frame
// block of the views' software drawing (2.9 MB, handed back as soon as the frame is uploaded) is
// held at about one sample in eight and only ever adds to the level the process keeps.
bool Soak::reportGrowth() const
{
    const auto baseline = std::find_if(m_samples.begin(), m_samples.end(),
                                       [&](const Sample& sample) { return sample.sinceFirstReply >= m_options.settle; });
    if (baseline == m_samples.end() || baseline + 1 == m_samples.end()) {
        std::printf("soak: too few replies to measure the memory's growth after the first minute\n");
        return false;
    }
    printCurve();
    const Sample& last = m_samples.back();
    const double growth = last.memory.total.anonymousMb - baseline->memory.total.anonymousMb;
    char value[200];
    std::snprintf(value, sizeof value, "%.1f MB anonymous over %d replies after the first minute", growth,
                  last.replies);
    const bool pass = growth <= m_options.growthTargetMb;
    char target[32];
    std::snprintf(target, sizeof target, "≤ %.0f MB", m_options.growthTargetMb);
    printGoal("soak_memory_growth", value, target, pass);

    // A sample falls due every period but is taken a little later: half a period of slack keeps
    // a window at a whole minute's samples.
    const auto window = 1min + m_options.sampleEvery / 2;
    double firstLevel = baseline->memory.main.anonymousMb;
    double lastLevel = last.memory.main.anonymousMb;
    for (auto sample = baseline; sample != m_samples.end(); ++sample) {
        if (sample->sinceFirstReply <= baseline->sinceFirstReply + window)
            firstLevel = std::min(firstLevel, sample->memory.main.anonymousMb);
        if (sample->sinceFirstReply + window >= last.sinceFirstReply)
            lastLevel = std::min(lastLevel, sample->memory.main.anonymousMb);
    }
    // Per reply, over the replies between the two levels' windows: what a reply leaves behind
    // adds up over a working day, and a short run shows it only as much as its replies add.
    const double mainGrowth = lastLevel - firstLevel;
    const int replies = last.replies - baseline->replies;
    const double perReplyKb = replies > 0 ? mainGrowth * 1024 / replies : 0;
    std::snprintf(value, sizeof value,
                  "%.1f KB a reply (%.2f MB anonymous of the main process over the %d replies after the first "
                  "minute, %.1f MB to %.1f MB)",
                  perReplyKb, mainGrowth, replies, firstLevel, lastLevel);
    const bool mainPass = replies > 0 && perReplyKb <= m_options.mainGrowthPerReplyKb;
    std::snprintf(target, sizeof target, "≤ %.0f KB a reply", m_options.mainGrowthPerReplyKb);
    printGoal("soak_main_memory_growth", value, target, mainPass);
    return pass && mainPass;
}

// The program's final PSS against a plain Chromium's. PSS moves with every program that shares
// a library (other QtWebEngine programs for Korvane, other Chromiums for Chromium), so both are
// medians: Korvane's of the samples of its last five minutes.
bool Soak::reportAgainstChromium()
{
    if (m_options.chromium == "none" || ::access(m_options.chromium.c_str(), X_OK) != 0)
        return true;
    char target[32];
    std::snprintf(target, sizeof target, "≤ %.2f", m_options.ratioTarget);
    if (m_samples.empty()) {
        // The program never replied: there is nothing to compare.
        printGoal("soak_memory_vs_chromium", "no sample of korvane's memory", target, false);
        return false;
    }
    std::vector<double> finalPss;
    for (const Sample& sample : m_samples) {
        if (sample.sinceFirstReply + 5min >= m_samples.back().sinceFirstReply)
            finalPss.push_back(sample.memory.total.pssMb);
    }
    const double korvane = median(finalPss);
    const auto chromium = chromiumPssMb();
    char value[128] = "Chromium did not run";
    if (chromium) {
        std::snprintf(value, sizeof value, "%.2f of Chromium's PSS (%.0f MB against %.0f MB)", korvane / *chromium,
                      korvane, *chromium);
    }
    const bool pass = chromium && korvane / *chromium <= m_options.ratioTarget;
    printGoal("soak_memory_vs_chromium", value, target, pass);
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: korvane-soak --program <korvane> [--buyers N] [--sample-every S] [--settle S]\n"
                             "       [--growth-target MB] [--main-growth-per-reply KB] [--chromium <program>|none]\n"
                             "       [--ratio-target R] [--keep]\n");
        return 2;
    }
    ::signal(SIGINT, interrupt);
    ::signal(SIGTERM, interrupt);
    const char* display = std::getenv("DISPLAY");
    // One connection for the whole run, made before the program's: an X server that is left
    // without clients resets, and closes a connection made meanwhile (Xvfb without -noreset).
    X11Input x11;
    if (!display || !*display || !x11.isConnected()) {
        std::fprintf(stderr, "soak: needs an X server (run it under xvfb-run)\n");
        return kSkipped;
    }
    std::string pattern = (fs::temp_directory_path() / "korvane-soak-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("soak: mkdtemp");
        return 1;
    }
    const fs::path work = pattern;
    bool pass = false;
    {
        Soak soak(*options, work, x11);
        pass = soak.run();
    }
    if (options->keep || !pass) {
        std::printf("soak: logs and program folder kept in %s\n", work.c_str());
    } else {
        std::error_code error;
        fs::remove_all(work, error);
    }
    return pass ? 0 : 1;
}
