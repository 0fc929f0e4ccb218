#include "shell/connection/RecentServers.h"

#include <QDir>
#include <QSettings>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace corvex::shell::test {
namespace {

ServerChoice Choice(const char* host, int port = 5900) {
    ServerChoice choice;
    choice.host = QString::fromLatin1(host);
    choice.port = port;
    return choice;
}

// Each test starts with empty settings in the test run's private configuration folder.
TEST(RecentServersTest, RoundTripThroughTheUsersSettings) {
    ServerChoice full = Choice("desk.example", 5901);
    full.encoding = QStringLiteral("RRE");
    full.eightBit = true;
    full.viewOnly = true;
    full.fullScreen = true;
    full.stretch = true;
    full.shared = true;
    full.proxy = {true, QStringLiteral("4A"), QStringLiteral("proxy.example"), 9050,
                  QStringLiteral("ann")};
    full.encryption = viewer::EncryptionPolicy::Always;
    full.userName = QStringLiteral("ann lee");
    ServerChoice plain = Choice("10.1.2.3", 5900);
    plain.encryption = viewer::EncryptionPolicy::Never;
    plain.encoding = QStringLiteral("Hextile");

    RecentServers list;
    list.Remember(plain);
    list.Remember(full);
    {
        QSettings settings;
        list.Save(settings);
        // The native format, in the user's configuration folder.
        EXPECT_EQ(settings.format(), QSettings::NativeFormat);
        EXPECT_TRUE(settings.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/"))
            << settings.fileName().toStdString();
    }
    QSettings settings;
    const RecentServers loaded = RecentServers::Load(settings);
    ASSERT_EQ(loaded.Entries().size(), 2u);
    EXPECT_TRUE(loaded.Entries()[0] == full);
    EXPECT_TRUE(loaded.Entries()[1] == plain);
    EXPECT_EQ(loaded.Addresses(), QStringList({"desk.example::5901", "10.1.2.3::5900"}));
}

// Entries from before the encryption choice was kept, or with a word that names no policy,
// prefer encryption, as the options dialog does to begin with.
TEST(RecentServersTest, AnEntryWithoutAKnownEncryptionPrefersIt) {
    {
        QSettings settings;
        settings.beginWriteArray(QStringLiteral("RecentServers"));
        const char* words[] = {nullptr, "sometimes", "never"};
        for (int i = 0; i < 3; ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("host"), QStringLiteral("h%1").arg(i));
            if (words[i] != nullptr) {
                settings.setValue(QStringLiteral("encryption"), QString::fromLatin1(words[i]));
            }
        }
        settings.endArray();
    }
    QSettings settings;
    const RecentServers loaded = RecentServers::Load(settings);
    ASSERT_EQ(loaded.Entries().size(), 3u);
    EXPECT_EQ(loaded.Entries()[0].encryption, viewer::EncryptionPolicy::Prefer);
    EXPECT_EQ(loaded.Entries()[1].encryption, viewer::EncryptionPolicy::Prefer);
    EXPECT_EQ(loaded.Entries()[2].encryption, viewer::EncryptionPolicy::Never);
    EXPECT_TRUE(loaded.Entries()[0].userName.isEmpty());
}

TEST(RecentServersTest, NothingStoredLoadsAnEmptyList) {
    QSettings settings;
    EXPECT_TRUE(RecentServers::Load(settings).Entries().empty());
}

// Writes a list as a hand-edited file may hold it: a host and a port text for each entry
// (nullptr: no port given), and the size it claims.
void StoreByHand(const std::vector<std::pair<const char*, const char*>>& entries, int size) {
    QSettings settings;
    settings.beginWriteArray(QStringLiteral("RecentServers"));
    int index = 0;
    for (const auto& [host, port] : entries) {
        settings.setArrayIndex(index++);
        settings.setValue(QStringLiteral("host"), QString::fromLatin1(host));
        if (port != nullptr) {
            settings.setValue(QStringLiteral("port"), QString::fromLatin1(port));
        }
    }
    settings.endArray();
    settings.setValue(QStringLiteral("RecentServers/size"), size);
}

// A stored list edited by hand: duplicates, blank hosts and more than ten entries.
TEST(RecentServersTest, LoadKeepsTenDistinctServers) {
    const char* hosts[] = {"a", "", "A", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
    std::vector<std::pair<const char*, const char*>> entries;
    for (const char* host : hosts) {
        entries.emplace_back(host, nullptr);
    }
    StoreByHand(entries, static_cast<int>(entries.size()));
    QSettings settings;
    EXPECT_EQ(RecentServers::Load(settings).Addresses(),
              QStringList({"a::5900", "b::5900", "c::5900", "d::5900", "e::5900", "f::5900",
                           "g::5900", "h::5900", "i::5900", "j::5900"}));
}

// A file that claims more entries than any list has is read no further than a bounded number
// of entries, so the program starts at once.
TEST(RecentServersTest, AClaimedSizeBeyondAnyListIsNotFollowed) {
    StoreByHand({{"", nullptr}, {"a", nullptr}, {"a", nullptr}}, 2147483647);
    QSettings settings;
    EXPECT_EQ(RecentServers::Load(settings).Addresses(), QStringList({"a::5900"}));
}

// Entries whose port is not one are left out whole; none is wrapped or replaced.
TEST(RecentServersTest, EntriesWithAPortThatIsNotOneAreSkipped) {
    StoreByHand(
        {{"neg", "-5"}, {"wide", "99999999"}, {"zero", "0"}, {"word", "vnc"}, {"good", "5983"}}, 5);
    QSettings settings;
    EXPECT_EQ(RecentServers::Load(settings).Addresses(), QStringList({"good::5983"}));
}

// A file written when the list kept one entry per host still loads as it was.
TEST(RecentServersTest, AListKeptPerHostLoadsAsItWas) {
    StoreByHand({{"desk", "5901"}, {"10.0.0.5", "5900"}, {"lab", nullptr}}, 3);
    QSettings settings;
    EXPECT_EQ(RecentServers::Load(settings).Addresses(),
              QStringList({"desk::5901", "10.0.0.5::5900", "lab::5900"}));
}

TEST(RecentServersTest, ARememberedServerKeepsItsLatestOptions) {
    RecentServers list;
    list.Remember(Choice("desk", 5901));
    ServerChoice again = Choice("DESK", 5901);
    again.stretch = true;
    list.Remember(again);
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_TRUE(list.Entries()[0] == again);
    ASSERT_NE(list.Find(QStringLiteral(" desk "), 5901), nullptr);
    EXPECT_TRUE(list.Find(QStringLiteral("desk"), 5901)->stretch);
    EXPECT_EQ(list.Find(QStringLiteral("desk"), 5902), nullptr);
    EXPECT_EQ(list.Find(QStringLiteral("other"), 5901), nullptr);
}

TEST(RecentServersTest, OneHostOnTwoPortsIsTwoServers) {
    RecentServers list;
    list.Remember(Choice("127.0.0.1", 5983));
    list.Remember(Choice("127.0.0.1", 5982));
    list.Remember(Choice("::1", 5983));
    EXPECT_EQ(list.Addresses(), QStringList({"[::1]::5983", "127.0.0.1::5982", "127.0.0.1::5983"}));
    EXPECT_EQ(list.Find(QStringLiteral("127.0.0.1"), 5983)->port, 5983);
}

// Hosts remembered one after the other, and the list they leave, most recent first.
struct OrderCase {
    const char* name;
    std::vector<const char*> remembered;
    std::vector<const char*> expected;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class RecentServersOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RecentServersOrderTest, MostRecentFirstEachServerOnceAtMostTen) {
    RecentServers list;
    for (const char* host : GetParam().remembered) {
        list.Remember(Choice(host));
    }
    QStringList expected;
    for (const char* host : GetParam().expected) {
        expected.append(QString::fromLatin1(host) + "::5900");
    }
    EXPECT_EQ(list.Addresses(), expected);
}

const OrderCase OrderCases[] = {
    {"OneServer", {"a"}, {"a"}},
    {"NewestOnTop", {"a", "b", "c"}, {"c", "b", "a"}},
    {"AKnownServerMovesToTheTop", {"a", "b", "c", "a"}, {"a", "c", "b"}},
    {"TheSameServerTwiceIsOneEntry", {"a", "a"}, {"a"}},
    {"HostsDifferingInCaseAreOneServer", {"Desk", "b", "desk"}, {"desk", "b"}},
    {"SpacesAroundAHostDoNotCount", {"a", " a "}, {"a"}},
    {"ABlankHostIsNotRemembered", {"a", "  ", ""}, {"a"}},
    {"TenAreKept",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
     {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
    {"TheEleventhPushesOutTheOldest",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
     {"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
    {"AKnownServerInAFullListPushesOutNothing",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "1"},
     {"1", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, RecentServersOrderTest, ::testing::ValuesIn(OrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::shell::test
