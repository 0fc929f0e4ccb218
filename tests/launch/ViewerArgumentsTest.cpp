#include "launch/ViewerArguments.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace corvex::launch {
namespace {

ParseResult<ViewerArguments> Parse(const std::vector<std::string>& words) {
    std::vector<std::string> line = {"corvex-viewer"};
    line.insert(line.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : line)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return ParseViewerArguments(static_cast<int>(line.size()), argv.data());
}

struct GoodCase {
    const char* name;
    std::vector<std::string> words;
    ViewerArguments expected;
};

void PrintTo(const GoodCase& c, std::ostream* out) {
    *out << c.name;
}

ViewerArguments WithServer(std::string host, int port) {
    ViewerArguments arguments;
    arguments.connection.server = ServerAddress{std::move(host), port};
    return arguments;
}

template <class Change> ViewerArguments Changed(ViewerArguments arguments, Change change) {
    change(arguments);
    return arguments;
}

class GoodCommandLine : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommandLine, GivesTheseValues) {
    const GoodCase& c = GetParam();
    const auto parsed = Parse(c.words);
    ASSERT_TRUE(parsed.value) << parsed.error;
    const ViewerArguments& got = *parsed.value;
    const ConnectionOptions& want = c.expected.connection;
    EXPECT_EQ(got.connection.server, want.server);
    EXPECT_EQ(got.connection.passwdFile, want.passwdFile);
    EXPECT_EQ(got.connection.encoding, want.encoding);
    EXPECT_EQ(got.connection.quality, want.quality);
    EXPECT_EQ(got.connection.lossless, want.lossless);
    EXPECT_EQ(got.connection.eightBit, want.eightBit);
    EXPECT_EQ(got.connection.timerPacing, want.timerPacing);
    EXPECT_EQ(got.connection.shared, want.shared);
    EXPECT_EQ(got.connection.proxy, want.proxy);
    EXPECT_EQ(got.connection.via, want.via);
    EXPECT_EQ(got.connection.encryption, want.encryption);
    EXPECT_EQ(got.connection.user, want.user);
    EXPECT_EQ(got.connection.x509CaFile, want.x509CaFile);
    EXPECT_EQ(got.viewOnly, c.expected.viewOnly);
    EXPECT_EQ(got.fullScreen, c.expected.fullScreen);
    EXPECT_EQ(got.stretch, c.expected.stretch);
    EXPECT_EQ(got.reconnect, c.expected.reconnect);
    EXPECT_EQ(got.listenPort, c.expected.listenPort);
    EXPECT_EQ(got.help, c.expected.help);
    EXPECT_EQ(got.version, c.expected.version);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, GoodCommandLine,
    ::testing::Values(
        GoodCase{"nothing", {}, {}},
        GoodCase{"host_alone_is_display_0", {"example.org"}, WithServer("example.org", 5900)},
        GoodCase{"host_display", {"10.0.0.7:2"}, WithServer("10.0.0.7", 5902)},
        GoodCase{"host_port", {"box::6001"}, WithServer("box", 6001)},
        GoodCase{"host_port_1", {"box::1"}, WithServer("box", 1)},
        GoodCase{"host_port_65535", {"box::65535"}, WithServer("box", 65535)},
        GoodCase{"highest_display", {"box:59635"}, WithServer("box", 65535)},
        GoodCase{"ipv6_display", {"[::1]:1"}, WithServer("::1", 5901)},
        GoodCase{"ipv6_port", {"[fe80::2]::5999"}, WithServer("fe80::2", 5999)},
        GoodCase{"ipv6_alone", {"[::1]"}, WithServer("::1", 5900)},
        GoodCase{"every_flag",
                 {"--8bit", "--view-only", "--fullscreen", "--stretch", "--shared", "h:0"},
                 Changed(WithServer("h", 5900),
                         [](ViewerArguments& a) {
                             a.connection.eightBit = a.viewOnly = a.fullScreen = a.stretch = true;
                             a.connection.shared = true;
                         })},
        GoodCase{"timer_pacing",
                 {"--timer-pacing"},
                 Changed({}, [](ViewerArguments& a) { a.connection.timerPacing = true; })},
        GoodCase{"reconnect",
                 {"--reconnect"},
                 Changed({}, [](ViewerArguments& a) { a.reconnect = true; })},
        GoodCase{"no_shared_after_shared",
                 {"--shared", "--no-shared"},
                 Changed({}, [](ViewerArguments& a) { a.connection.shared = false; })},
        GoodCase{
            "passwd_file",
            {"--passwd", "/home/u/.vnc/passwd", "h"},
            Changed(WithServer("h", 5900),
                    [](ViewerArguments& a) { a.connection.passwdFile = "/home/u/.vnc/passwd"; })},
        GoodCase{"encoding_raw",
                 {"--encoding", "raw"},
                 Changed({}, [](ViewerArguments& a) { a.connection.encoding = viewer::vncRAW; })},
        GoodCase{"encoding_corre",
                 {"--encoding", "corre"},
                 Changed({}, [](ViewerArguments& a) { a.connection.encoding = viewer::vncCoRRE; })},
        GoodCase{
            "encoding_copyrect",
            {"--encoding", "copyrect"},
            Changed({}, [](ViewerArguments& a) { a.connection.encoding = viewer::vncCopyRect; })},
        GoodCase{"encoding_rre",
                 {"--encoding", "rre"},
                 Changed({}, [](ViewerArguments& a) { a.connection.encoding = viewer::vncRRE; })},
        GoodCase{
            "encoding_hextile",
            {"--encoding", "hextile"},
            Changed({}, [](ViewerArguments& a) { a.connection.encoding = viewer::vncHextile; })},
        GoodCase{"encoding_tight_with_quality",
                 {"--encoding", "tight", "--quality", "7"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.connection.encoding = viewer::vncTight;
                             a.connection.quality = 7;
                         })},
        GoodCase{"encoding_auto",
                 {"--encoding", "auto"},
                 Changed({}, [](ViewerArguments& a) { a.connection.encoding = viewer::vncAuto; })},
        GoodCase{"auto_lossless",
                 {"--encoding", "auto", "--lossless"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.connection.encoding = viewer::vncAuto;
                             a.connection.lossless = true;
                         })},
        GoodCase{"quality_alone",
                 {"--quality", "0"},
                 Changed({}, [](ViewerArguments& a) { a.connection.quality = 0; })},
        GoodCase{"proxy_socks5_with_login",
                 {"--proxy", "socks5://ann:s%3Acret%40x@proxy.lan:1081", "h"},
                 Changed(WithServer("h", 5900),
                         [](ViewerArguments& a) {
                             a.connection.proxy =
                                 ProxySettings{"5", "proxy.lan", 1081, "ann", "s:cret@x"};
                         })},
        GoodCase{"proxy_socks5_default_port",
                 {"--proxy", "socks5://proxy.lan"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.connection.proxy = ProxySettings{"5", "proxy.lan", 1080, "", ""};
                         })},
        GoodCase{"proxy_socks5_user_without_password",
                 {"--proxy", "socks5://ann@proxy.lan:9/"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.connection.proxy = ProxySettings{"5", "proxy.lan", 9, "ann", ""};
                         })},
        GoodCase{"proxy_socks4a",
                 {"--proxy", "socks4a://id%20x@10.1.1.1:1080"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.connection.proxy = ProxySettings{"4A", "10.1.1.1", 1080, "id x", ""};
                         })},
        GoodCase{"proxy_socks4_ipv6",
                 {"--proxy", "socks4://[::1]:1090"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.connection.proxy = ProxySettings{"4", "::1", 1090, "", ""};
                         })},
        GoodCase{"via_user_at_gateway",
                 {"--via", "ann@gw.example.org", "inner:1"},
                 Changed(WithServer("inner", 5901),
                         [](ViewerArguments& a) {
                             a.connection.via = SshGateway{"ann", "gw.example.org"};
                         })},
        GoodCase{"via_gateway",
                 {"--via", "gw"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.connection.via = SshGateway{"", "gw"};
                         })},
        GoodCase{"encryption_always",
                 {"--encryption", "always", "h"},
                 Changed(WithServer("h", 5900),
                         [](ViewerArguments& a) {
                             a.connection.encryption = viewer::EncryptionPolicy::Always;
                         })},
        GoodCase{"encryption_prefer",
                 {"--encryption", "prefer"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.connection.encryption = viewer::EncryptionPolicy::Prefer;
                         })},
        GoodCase{"encryption_never",
                 {"--encryption", "never"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.connection.encryption = viewer::EncryptionPolicy::Never;
                         })},
        GoodCase{
            "user",
            {"--user", "ann", "h"},
            Changed(WithServer("h", 5900), [](ViewerArguments& a) { a.connection.user = "ann"; })},
        GoodCase{"user_with_blanks",
                 {"--user", " ann lee "},
                 Changed({}, [](ViewerArguments& a) { a.connection.user = " ann lee "; })},
        GoodCase{"listen_default_port",
                 {"--listen"},
                 Changed({}, [](ViewerArguments& a) { a.listenPort = 5500; })},
        GoodCase{"listen_port",
                 {"--listen", "5600"},
                 Changed({}, [](ViewerArguments& a) { a.listenPort = 5600; })},
        GoodCase{"listen_port_65535",
                 {"--listen", "65535"},
                 Changed({}, [](ViewerArguments& a) { a.listenPort = 65535; })},
        GoodCase{"listen_then_an_option",
                 {"--listen", "--view-only"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.listenPort = 5500;
                             a.viewOnly = true;
                         })},
        GoodCase{"listen_with_password_file",
                 {"--passwd", "/p", "--listen", "1"},
                 Changed({},
                         [](ViewerArguments& a) {
                             a.connection.passwdFile = "/p";
                             a.listenPort = 1;
                         })},
        GoodCase{"help", {"--help"}, Changed({}, [](ViewerArguments& a) { a.help = true; })},
        GoodCase{
            "version", {"--version"}, Changed({}, [](ViewerArguments& a) { a.version = true; })}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::vector<std::string> words;
    const char* error;
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLine, IsRefusedWithThisLine) {
    const BadCase& c = GetParam();
    const auto parsed = Parse(c.words);
    EXPECT_FALSE(parsed.value);
    EXPECT_EQ(parsed.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, BadCommandLine,
    ::testing::Values(
        BadCase{"unknown_option", {"--password", "x"}, "unknown option --password"},
        BadCase{"single_dash", {"-"}, "unknown option -"},
        BadCase{"missing_value", {"h", "--passwd"}, "--passwd needs a value"},
        BadCase{"missing_encoding", {"--encoding"}, "--encoding needs a value"},
        BadCase{"unknown_encoding",
                {"--encoding", "zlib"},
                "unknown encoding zlib (one of auto|hextile|corre|rre|copyrect|raw|zrle|tight)"},
        BadCase{"quality_and_lossless",
                {"--lossless", "--quality", "5"},
                "--quality and --lossless cannot be used together"},
        BadCase{"quality_too_high",
                {"--quality", "10"},
                "--quality takes a number from 0 to 9, not 10"},
        BadCase{"quality_not_a_number",
                {"--quality", "x"},
                "--quality takes a number from 0 to 9, not x"},
        BadCase{"missing_encryption", {"--encryption"}, "--encryption needs a value"},
        BadCase{"unknown_encryption",
                {"--encryption", "sometimes"},
                "unknown encryption policy sometimes (one of always|prefer|never)"},
        BadCase{"encryption_in_capitals",
                {"--encryption", "Always"},
                "unknown encryption policy Always (one of always|prefer|never)"},
        BadCase{"missing_user", {"--user"}, "--user needs a value"},
        BadCase{"missing_x509ca", {"--x509ca"}, "--x509ca needs a value"},
        BadCase{"two_servers", {"a:1", "b:2"}, "only one SERVER may be given"},
        BadCase{"empty_host", {":1"}, "bad server :1: the host is missing"},
        BadCase{"display_not_a_number",
                {"h:x"},
                "bad server h:x: the display must be a number from 0 to 59635 (an IPv6 address "
                "goes in brackets)"},
        BadCase{"display_too_high",
                {"h:59636"},
                "bad server h:59636: the display must be a number from 0 to 59635 (an IPv6 "
                "address goes in brackets)"},
        BadCase{"display_negative",
                {"h:-1"},
                "bad server h:-1: the display must be a number from 0 to 59635 (an IPv6 "
                "address goes in brackets)"},
        BadCase{"port_0", {"h::0"}, "bad server h::0: the port must be a number from 1 to 65535"},
        BadCase{"port_too_high",
                {"h::65536"},
                "bad server h::65536: the port must be a number from 1 to 65535"},
        BadCase{"port_empty", {"h::"}, "bad server h::: the port must be a number from 1 to 65535"},
        BadCase{"unclosed_bracket", {"[::1:1"}, "bad server [::1:1: no ] after the IPv6 address"},
        BadCase{"junk_after_bracket",
                {"[::1]x"},
                "bad server [::1]x: only :DISPLAY or ::PORT may follow the ]"},
        BadCase{"proxy_and_via",
                {"--proxy", "socks5://p:1", "--via", "gw"},
                "--proxy and --via cannot be used together"},
        BadCase{"via_and_proxy",
                {"--via", "gw", "--proxy", "socks5://p:1"},
                "--proxy and --via cannot be used together"},
        BadCase{"proxy_scheme",
                {"--proxy", "http://p:1"},
                "bad --proxy URL: it must begin with socks5://, socks4a:// or socks4://"},
        BadCase{"proxy_port",
                {"--proxy", "socks5://p:0"},
                "bad --proxy URL: the port must be a number from 1 to 65535"},
        BadCase{"proxy_host", {"--proxy", "socks5://u@:1"}, "bad --proxy URL: the host is missing"},
        BadCase{"proxy_path",
                {"--proxy", "socks5://p:1/x"},
                "bad --proxy URL: the port must be a number from 1 to 65535"},
        BadCase{"proxy_escape",
                {"--proxy", "socks5://u:%4@p:1"},
                "bad --proxy URL: a % in the user or password is not followed by two hex digits"},
        BadCase{"proxy_empty_user",
                {"--proxy", "socks5://:pw@p"},
                "bad --proxy URL: the user before the @ is empty"},
        BadCase{"socks4_password",
                {"--proxy", "socks4://u:pw@p"},
                "bad --proxy URL: only SOCKS 5 takes a password"},
        BadCase{"via_option_host",
                {"--via", "-oProxyCommand=x"},
                "bad --via gateway: the host may not begin with -"},
        BadCase{"via_option_user",
                {"--via", "-oProxyCommand=x@gw"},
                "bad --via gateway: the user may not begin with -"},
        BadCase{"via_option_after_at",
                {"--via", "ann@-p1"},
                "bad --via gateway: the host may not begin with -"},
        BadCase{"via_empty_user",
                {"--via", "@gw"},
                "bad --via gateway: the user before the @ is empty"},
        BadCase{"via_empty_host", {"--via", "ann@"}, "bad --via gateway: the host is missing"},
        BadCase{"listen_port_0",
                {"--listen", "0"},
                "bad --listen port 0: the port must be a number from 1 to 65535"},
        BadCase{"listen_port_too_high",
                {"--listen", "65536"},
                "bad --listen port 65536: the port must be a number from 1 to 65535"},
        BadCase{"listen_port_far_too_high",
                {"--listen", "99999999999999999999"},
                "bad --listen port 99999999999999999999: the port must be a number from 1 to "
                "65535"},
        BadCase{"listen_port_not_a_number",
                {"--listen", "55x"},
                "--listen and a SERVER cannot be used together"},
        BadCase{"listen_and_server",
                {"h:1", "--listen"},
                "--listen and a SERVER cannot be used together"},
        BadCase{"listen_and_proxy",
                {"--listen", "--proxy", "socks5://p:1"},
                "--listen and --proxy cannot be used together"},
        BadCase{"listen_and_via",
                {"--via", "gw", "--listen"},
                "--listen and --via cannot be used together"}),
    [](const auto& info) { return std::string(info.param.name); });

// The proxy password may sit in a URL that is wrong elsewhere; the message never shows it.
TEST(ProxyUrlMistakes, NeverTellThePassword) {
    const std::string password = "Tz7pQ";
    for (const std::string& url :
         {"socks5://u:" + password + "@p:0", "socks5://u:" + password + "@:1",
          "socks5://u:" + password + "@p:1/x", "socks5://u:" + password + "%zz@p:1",
          "socks4://u:" + password + "@p", "sock5://u:" + password + "@p:1",
          "socks5://u:" + password + "@[::1:1"}) {
        const auto parsed = Parse({"--proxy", url});
        ASSERT_FALSE(parsed.value) << "accepted";
        EXPECT_EQ(parsed.error.find(password), std::string::npos) << parsed.error;
    }
}

// The proxy password from the environment, for the time of a test.
class ProxyPasswordInEnvironment {
public:
    explicit ProxyPasswordInEnvironment(const char* password) {
        ::setenv(ProxyPasswordVariable, password, 1);
    }
    ~ProxyPasswordInEnvironment() { ::unsetenv(ProxyPasswordVariable); }
    ProxyPasswordInEnvironment(const ProxyPasswordInEnvironment&) = delete;
    ProxyPasswordInEnvironment& operator=(const ProxyPasswordInEnvironment&) = delete;
};

struct EnvironmentPasswordCase {
    const char* name;
    std::string url;
    std::string expected;
};

void PrintTo(const EnvironmentPasswordCase& c, std::ostream* out) {
    *out << c.name;
}

class ProxyPasswordFromEnvironment : public ::testing::TestWithParam<EnvironmentPasswordCase> {};

// The password stays out of the command line, where every user can read it.
TEST_P(ProxyPasswordFromEnvironment, FillsOnlyWhatTheUrlLeftOpen) {
    const EnvironmentPasswordCase& c = GetParam();
    const ProxyPasswordInEnvironment environment("from env");
    const auto parsed = Parse({"--proxy", c.url});
    ASSERT_TRUE(parsed.value) << parsed.error;
    ASSERT_TRUE(parsed.value->connection.proxy);
    EXPECT_EQ(parsed.value->connection.proxy->password, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ProxyPasswordFromEnvironment,
    ::testing::Values(EnvironmentPasswordCase{"socks5_user", "socks5://ann@p", "from env"},
                      EnvironmentPasswordCase{"socks5_user_and_password", "socks5://ann:pw@p",
                                              "pw"},
                      EnvironmentPasswordCase{"socks5_without_user", "socks5://p", ""},
                      EnvironmentPasswordCase{"socks4a_user", "socks4a://ann@p", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::launch
