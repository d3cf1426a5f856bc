/*
 * Tests how the program's start-up settings are chosen: parseProgramOptions takes the argument
 * list, an environment lookup and a HomeCandidates description of where the home could be, and
 * yields a ProgramOptions with the platform and update URLs, the home folder, the help and version
 * flags and an error text. Further tests cover ensureProgramFolder, which creates the home and
 * reports an error code, the usage and version texts, and isInstalledPackage, which judges from
 * the executable's folder whether the data belongs in the user's folder.
 */
#include "core/program_options.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <map>

using namespace korvane;

namespace {

// Rows in the tables below fill these fields by position: arguments, environment, then the
// expected URLs and home; help and version default to false.
struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string platformUrl;
    std::string updateUrl;
    std::string home;
    bool help = false;
    bool version = false;
    bool error = false;
};

// The lambda answers lookups from the case's map: a name missing from it yields nullopt, while a
// name mapped to an empty text yields that empty text. The default candidates describe a writable
// executable folder, /opt/korvane/bin, so it is the expected home when nothing else names one.
ProgramOptions parse(const Case& c, const HomeCandidates& candidates = {"/opt/korvane/bin", true, "/u/data"})
{
    return parseProgramOptions(
        c.args,
        [&](const std::string& name) -> std::optional<std::string> {
            const auto it = c.environment.find(name);
            if (it == c.environment.end())
                return std::nullopt;
            return it->second;
        },
        candidates);
}

} // namespace

TEST(ProgramOptions, OptionThenEnvironmentThenDefault)
{
    // Precedence for each setting is option, then environment variable, then default. A trailing
    // slash on a URL is dropped, both "--name value" and "--name=value" are accepted, an empty
    // environment variable counts as absent, and the update URL has no default.
    const std::string def = "https://mms.pinduoduo.com";
    const Case cases[] = {
        {{}, {}, def, "", "/opt/korvane/bin"},
        {{"--platform-url", "http://127.0.0.1:4711"}, {}, "http://127.0.0.1:4711", "", "/opt/korvane/bin"},
        {{"--platform-url=http://127.0.0.1:4711/"}, {}, "http://127.0.0.1:4711", "", "/opt/korvane/bin"},
        {{}, {{"KORVANE_PLATFORM_URL", "http://sim:1"}}, "http://sim:1", "", "/opt/korvane/bin"},
        {{"--platform-url=http://opt:2"}, {{"KORVANE_PLATFORM_URL", "http://env:1"}}, "http://opt:2", "",
         "/opt/korvane/bin"},
        {{}, {{"KORVANE_PLATFORM_URL", ""}}, def, "", "/opt/korvane/bin"},
        {{"--update-url", "http://u/check"}, {}, def, "http://u/check", "/opt/korvane/bin"},
        {{}, {{"KORVANE_UPDATE_URL", "http://e/u"}}, def, "http://e/u", "/opt/korvane/bin"},
        {{"--home", "/tmp/k"}, {{"KORVANE_HOME", "/env/home"}}, def, "", "/tmp/k"},
        {{}, {{"KORVANE_HOME", "/env/home"}}, def, "", "/env/home"},
        {{"--help"}, {}, def, "", "/opt/korvane/bin", true},
        {{"--version"}, {}, def, "", "/opt/korvane/bin", false, true},
    };
    for (const Case& c : cases) {
        const ProgramOptions options = parse(c);
        // The trace shows the first argument, or "(none)" for rows that only use the environment,
        // so a failing row can be told apart.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_EQ(options.error, "");
        EXPECT_EQ(options.platformUrl, c.platformUrl);
        EXPECT_EQ(options.updateUrl, c.updateUrl);
        EXPECT_EQ(options.home, std::filesystem::path(c.home));
        EXPECT_EQ(options.showHelp, c.help);
        EXPECT_EQ(options.showVersion, c.version);
    }
}

TEST(ProgramOptions, HomeIsTheExecutablesFolderOnlyWhenItIsWritable)
{
    struct HomeCase {
        std::vector<std::string> args;
        std::map<std::string, std::string> environment;
        bool executableDirWritable;
        std::string userDataDir;
        std::string home;
        bool installedPackage = false;
    };
    // Each row gives executable-folder writability, the user data folder and the expected home. A
    // writable executable folder wins; otherwise the user data folder is used, unless it is empty,
    // in which case the executable folder is used anyway. An option or a non-empty KORVANE_HOME
    // overrides both.
    const HomeCase cases[] = {
        {{}, {}, true, "/u/data", "/usr/lib/korvane"},
        {{}, {}, false, "/u/data", "/u/data"},
        {{}, {}, false, "", "/usr/lib/korvane"},
        {{"--home", "/tmp/k"}, {}, false, "/u/data", "/tmp/k"},
        {{}, {{"KORVANE_HOME", "/env/k"}}, false, "/u/data", "/env/k"},
        {{}, {{"KORVANE_HOME", ""}}, false, "/u/data", "/u/data"},
        // An installed package keeps its data in the user's folder, also when root could write.
        {{}, {}, true, "/u/data", "/u/data", true},
        {{"--home", "/tmp/k"}, {}, true, "/u/data", "/tmp/k", true},
    };
    for (const HomeCase& h : cases) {
        SCOPED_TRACE(::testing::Message() << "writable " << h.executableDirWritable << ", data '" << h.userDataDir
                                          << "', " << h.args.size() << " args, " << h.environment.size() << " env");
        Case c;
        c.args = h.args;
        c.environment = h.environment;
        // The fourth candidate field marks an installed package; rows that leave it out take
        // false.
        const ProgramOptions options = parse(c, {"/usr/lib/korvane", h.executableDirWritable, h.userDataDir, h.installedPackage});
        EXPECT_EQ(options.error, "");
        EXPECT_EQ(options.home, std::filesystem::path(h.home));
    }
}

TEST(ProgramOptions, ProgramFolderIsCreatedWhenMissing)
{
    const korvane::testing::TempDir temp;
    const std::filesystem::path home = temp.path() / "share" / "korvane";
    // ensureProgramFolder returns an error value that is false on success, so false here means the
    // missing folder, together with its missing parent "share", was created.
    EXPECT_FALSE(ensureProgramFolder(home));
    EXPECT_TRUE(std::filesystem::is_directory(home));
    EXPECT_FALSE(ensureProgramFolder(home));  // present: nothing to do

    // A file in the way is refused and left as it is.
    const std::filesystem::path file = temp.path() / "file";
    korvane::testing::writeFileBytes(file, "x");
    // A regular file at the path gives not_a_directory, and a path below that file also fails; in
    // both cases the file is left untouched.
    EXPECT_EQ(ensureProgramFolder(file), std::errc::not_a_directory);
    EXPECT_TRUE(ensureProgramFolder(file / "below"));
    EXPECT_EQ(korvane::testing::readFileBytes(file), "x");
}

TEST(ProgramOptions, RefusesWhatItCannotUse)
{
    struct Refused {
        std::vector<std::string> args;
        std::map<std::string, std::string> environment;
    };
    // Each row must produce a non-empty error: an option with no value, an unknown option, a URL
    // with no scheme, an ftp or file scheme, a scheme with no host, a bad URL that comes from the
    // environment rather than an option, and an option name that merely starts like --home.
    const Refused cases[] = {
        {{"--platform-url"}, {}},
        {{"--bogus"}, {}},
        {{"--platform-url", "mms.pinduoduo.com"}, {}},
        {{"--platform-url", "ftp://x"}, {}},
        {{"--platform-url", "https://"}, {}},
        {{}, {{"KORVANE_PLATFORM_URL", "file:///etc"}}},
        {{"--homer=/x"}, {}},
    };
    for (const Refused& r : cases) {
        SCOPED_TRACE(r.args.empty() ? std::string("(env)") : r.args.front());
        Case c;
        c.args = r.args;
        c.environment = r.environment;
        EXPECT_NE(parse(c).error, "");
    }
}

TEST(ProgramOptions, UsageAndVersion)
{
    EXPECT_NE(programUsage().find("--platform-url"), std::string::npos);
    // rfind from position 0 only finds the text at the very start, so this checks that the version
    // begins with the program name and a space.
    EXPECT_EQ(programVersion().rfind("korvane ", 0), 0u);
}

TEST(ProgramOptions, InstalledPackageIsMarkedOrCannotBeWritten)
{
    korvane::testing::TempDir executableDir;
    // A temporary folder the test can write to is not an installed package, and checking it leaves
    // the folder empty.
    EXPECT_FALSE(isInstalledPackage(executableDir.path()));
    EXPECT_TRUE(std::filesystem::is_empty(executableDir.path()));  // the probe leaves nothing behind
    // A folder that does not exist counts as installed, and so does a writable one holding the
    // kInstalledMarker file.
    EXPECT_TRUE(isInstalledPackage(executableDir.path() / "missing"));
    korvane::testing::writeFileBytes(executableDir.path() / kInstalledMarker, "");
    EXPECT_TRUE(isInstalledPackage(executableDir.path()));
    // No one can make files in /proc, root included.
    EXPECT_TRUE(isInstalledPackage("/proc/self"));
}
