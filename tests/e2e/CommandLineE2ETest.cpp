#include "xservers/ChildProcess.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace corvex::e2e {
namespace {

struct ProgramRun {
    std::optional<int> exitCode;
    std::string output; // standard output and error together
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    TempDir dir;
    std::vector<std::string> argv = {std::string(CORVEX_BIN_DIR) + "/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramRun run;
    run.exitCode = RunToEnd(argv, std::chrono::seconds(30), {}, dir.Path("output"));
    run.output = ReadFile(dir.Path("output"));
    return run;
}

struct MistakeCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string line; // the whole output
};

void PrintTo(const MistakeCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineMistake : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(CommandLineMistake, OneLineAndExitCode2) {
    const MistakeCase& c = GetParam();
    if (!std::filesystem::exists(std::string(CORVEX_BIN_DIR) + "/" + c.program))
        GTEST_SKIP() << c.program << " is not built";
    const ProgramRun run = RunProgram(c.program, c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLineMistake,
    ::testing::Values(
        MistakeCase{"viewer_unknown_option",
                    "corvex-viewer",
                    {"--password", "x"},
                    "corvex-viewer: unknown option --password (usage: corvex-viewer --help)\n"},
        MistakeCase{
            "viewer_bad_display",
            "corvex-viewer",
            {"host:99999"},
            "corvex-viewer: bad server host:99999: the display must be a number from 0 to 59635 "
            "(an IPv6 address goes in brackets) (usage: corvex-viewer --help)\n"},
        MistakeCase{
            "viewer_proxy_and_via",
            "corvex-viewer",
            {"--via", "gw", "--proxy", "socks5://p", "h"},
            "corvex-viewer: --proxy and --via cannot be used together (usage: corvex-viewer "
            "--help)\n"},
        MistakeCase{"viewer_proxy_password_never_shown",
                    "corvex-viewer",
                    {"--proxy", "socks5://ann:Hv3-secret@proxy:http", "h"},
                    "corvex-viewer: bad --proxy URL: the port must be a number from 1 to 65535 "
                    "(usage: corvex-viewer --help)\n"},
        MistakeCase{"viewer_directory_as_passwd_file",
                    "corvex-viewer",
                    {"--passwd", "/", "h"},
                    "corvex-viewer: cannot read the password file / (not a regular file)\n"},
        MistakeCase{"viewer_missing_passwd_file",
                    "corvex-viewer",
                    {"--passwd", "/nonexistent/passwd", "h"},
                    "corvex-viewer: cannot read the password file /nonexistent/passwd\n"},
        MistakeCase{
            "probe_two_servers_and_a_port",
            "corvex-probe",
            {"--out", "f.ppm", "a:1", "b:2", "3"},
            "corvex-probe: HOST and PORT are needed (or HOST:DISPLAY or HOST::PORT) (usage: "
            "corvex-probe --help)\n"},
        MistakeCase{"probe_missing_value",
                    "corvex-probe",
                    {"--out", "f.ppm", "h:1", "--via"},
                    "corvex-probe: --via needs a value (usage: corvex-probe --help)\n"},
        MistakeCase{"probe_via_option",
                    "corvex-probe",
                    {"--via", "-oProxyCommand=touch x", "--out", "f.ppm", "h:1"},
                    "corvex-probe: bad --via gateway: the host may not begin with - (usage: "
                    "corvex-probe --help)\n"},
        MistakeCase{"probe_missing_passwd_file",
                    "corvex-probe",
                    {"--passwd", "/nonexistent/passwd", "--out", "f.ppm", "h:1"},
                    "corvex-probe: cannot read the password file /nonexistent/passwd\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, VersionIsTheProjects) {
    const std::string viewer = std::string(CORVEX_BIN_DIR) + "/corvex-viewer";
    if (!std::filesystem::exists(viewer))
        GTEST_SKIP() << "corvex-viewer is not built";
    const ProgramRun run = RunProgram("corvex-viewer", {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, std::string("corvex-viewer ") + CORVEX_VERSION + "\n");
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string viewer = std::string(CORVEX_BIN_DIR) + "/corvex-viewer";
    if (!std::filesystem::exists(viewer))
        GTEST_SKIP() << "corvex-viewer is not built";
    const ProgramRun run = RunProgram("corvex-viewer", {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option :
         {"--passwd FILE", "--encoding NAME", "--8bit", "--timer-pacing", "--view-only",
          "--fullscreen", "--stretch", "--shared", "--no-shared", "--proxy URL",
          "--via [USER@]GATEWAY", "--help", "--version",
          "hextile|corre|rre|copyrect|raw|zrle|tight", "CORVEX_PROXY_PASSWORD"})
        EXPECT_NE(run.output.find(option), std::string::npos) << option;
}

TEST(CommandLine, ShortPasswdFileIsRefused) {
    TempDir dir;
    std::ofstream(dir.Path("short"), std::ios::binary) << "1234";
    const ProgramRun run = RunProgram("corvex-probe", {"--passwd", dir.Path("short"), "--out",
                                                       dir.Path("f.ppm"), "127.0.0.1::1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "corvex-probe: cannot read the password file " + dir.Path("short") +
                              " (shorter than 8 bytes)\n");
}

// A FIFO that no one writes to is refused before any window, instead of waiting forever.
TEST(CommandLine, FifoAsPasswdFileIsRefusedAtOnce) {
    if (!std::filesystem::exists(std::string(CORVEX_BIN_DIR) + "/corvex-viewer"))
        GTEST_SKIP() << "corvex-viewer is not built";
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    const ProgramRun run = RunProgram("corvex-viewer", {"--passwd", dir.Path("fifo"), "h"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "corvex-viewer: cannot read the password file " + dir.Path("fifo") +
                              " (not a regular file)\n");
}

} // namespace
} // namespace corvex::e2e
