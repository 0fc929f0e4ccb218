#include "shell/connection/RecentServers.h"

#include <QDir>
#include <QSettings>
#include <gtest/gtest.h>
#include <string>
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
    ServerChoice plain = Choice("10.1.2.3", 5900);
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
    EXPECT_EQ(loaded.Hosts(), QStringList({"desk.example", "10.1.2.3"}));
}

TEST(RecentServersTest, NothingStoredLoadsAnEmptyList) {
    QSettings settings;
    EXPECT_TRUE(RecentServers::Load(settings).Entries().empty());
}

// A stored list edited by hand: duplicates, blank hosts and more than ten entries.
TEST(RecentServersTest, LoadKeepsTenDistinctHosts) {
    {
        QSettings settings;
        settings.beginWriteArray(QStringLiteral("RecentServers"));
        const char* hosts[] = {"a", "", "A", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
        int index = 0;
        for (const char* host : hosts) {
            settings.setArrayIndex(index++);
            settings.setValue(QStringLiteral("host"), QString::fromLatin1(host));
        }
        settings.endArray();
    }
    QSettings settings;
    EXPECT_EQ(RecentServers::Load(settings).Hosts(),
              QStringList({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
}

TEST(RecentServersTest, ARememberedServerKeepsItsLatestOptions) {
    RecentServers list;
    list.Remember(Choice("desk", 5901));
    ServerChoice again = Choice("DESK", 5902);
    again.stretch = true;
    list.Remember(again);
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_TRUE(list.Entries()[0] == again);
    ASSERT_NE(list.Find(QStringLiteral(" desk ")), nullptr);
    EXPECT_EQ(list.Find(QStringLiteral("desk"))->port, 5902);
    EXPECT_EQ(list.Find(QStringLiteral("other")), nullptr);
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

TEST_P(RecentServersOrderTest, MostRecentFirstEachHostOnceAtMostTen) {
    RecentServers list;
    for (const char* host : GetParam().remembered) {
        list.Remember(Choice(host));
    }
    QStringList expected;
    for (const char* host : GetParam().expected) {
        expected.append(QString::fromLatin1(host));
    }
    EXPECT_EQ(list.Hosts(), expected);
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
