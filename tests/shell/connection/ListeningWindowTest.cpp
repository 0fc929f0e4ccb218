#include "shell/connection/ListeningWindow.h"

#include "qt/ShellTestSupport.h"
#include "rfb/ConnectingServer.h"
#include "rfb/Loopback.h"
#include "shell/connection/ConnectionFields.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/ReverseListener.h"

#include <QInputDialog>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// The program listening on a port the system chose, as --listen starts it.
struct Listening : Dialogs {
    Listening() {
        auto listener = std::make_unique<viewer::ReverseListener>();
        EXPECT_EQ(listener->Listen(0), std::nullopt);
        port = listener->Port();
        form.ListenWith(std::move(listener));
        window = form.Listening();
    }

    // The titles of the session windows shown, in order.
    QStringList ShownTitles() const {
        QStringList titles;
        for (const TViewer_F* session : window->Windows()) {
            if (session->isVisible()) {
                titles << session->windowTitle();
            }
        }
        titles.sort();
        return titles;
    }

    int port = 0;
    ListeningWindow* window = nullptr;
};

QString Title(const char* desktop) {
    return QString::fromLatin1(desktop) + QStringLiteral(" - Corvex VNC Viewer (not encrypted)");
}

TEST(ListeningWindowTest, SaysThePortAndGivesEachServerAWindowOfItsOwn) {
    Listening listening;
    ASSERT_NE(listening.window, nullptr);
    EXPECT_TRUE(listening.window->isVisible());
    EXPECT_EQ(listening.window->windowTitle(), "Listening - Corvex VNC Viewer");
    EXPECT_EQ(listening.window->PortLine()->text(),
              QStringLiteral("Listening on port %1").arg(listening.port));

    const support::ConnectingServer first(listening.port, 64, 48, "first");
    const support::ConnectingServer second(listening.port, 80, 40, "second");
    EXPECT_TRUE(WaitUntil([&] { return listening.ShownTitles().size() == 2; }));
    EXPECT_EQ(listening.ShownTitles(), (QStringList{Title("first"), Title("second")}));
    for (TViewer_F* session : listening.window->Windows()) {
        const viewer::TCorvexVNCViewer& control = session->Viewer();
        EXPECT_EQ(control.Server(), "127.0.0.1"); // not as an IPv6-mapped address
        EXPECT_EQ(control.FrameWidth(), control.HostName() == "first" ? 64 : 80);
    }
}

TEST(ListeningWindowTest, ASessionTheServerEndsClosesItsWindowAndTheListeningGoesOn) {
    Listening listening;
    {
        support::ConnectingServer leaving(listening.port, 64, 48, "leaving");
        ASSERT_TRUE(
            WaitUntil([&] { return listening.ShownTitles() == QStringList{Title("leaving")}; }));
        leaving.Leave();
        EXPECT_TRUE(WaitUntil([&] { return listening.window->Windows().empty(); }));
    }
    EXPECT_TRUE(listening.window->StatusLine()->text().startsWith(ServerClosedText(0)))
        << listening.window->StatusLine()->text().toStdString();
    const support::ConnectingServer next(listening.port, 64, 48, "next");
    EXPECT_TRUE(WaitUntil([&] { return listening.ShownTitles() == QStringList{Title("next")}; }));
}

// A server that connected cannot be connected to again: its password question is answered
// while its connection waits.
TEST(ListeningWindowTest, APasswordTheServerAsksForIsAskedThere) {
    Listening listening;
    QString asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            asked = prompt->labelText();
            prompt->setTextValue(QStringLiteral("Zq9-pw"));
            prompt->accept();
        }
    });
    answer.start(10);
    const support::ConnectingServer locked(listening.port, 64, 48, "locked", "Zq9-pw");
    EXPECT_TRUE(WaitUntil([&] { return listening.ShownTitles() == QStringList{Title("locked")}; }));
    EXPECT_TRUE(locked.LoggedOn());
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Password for 127.0.0.1 port ")))
        << asked.toStdString();
}

// A connection that never speaks does not keep its place among those logging on.
TEST(ListeningWindowTest, ALogOnThatTakesTooLongIsGivenUp) {
    Listening listening;
    listening.window->SetLogOnTimeout(std::chrono::milliseconds(50));
    const net::UniqueFd silent =
        support::ConnectToLoopback(static_cast<std::uint16_t>(listening.port));
    EXPECT_TRUE(WaitUntil([&] {
        return listening.window->StatusLine()->text().startsWith(
            QStringLiteral("Gave up on the log-on of 127.0.0.1 port "));
    })) << listening.window->StatusLine()->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return listening.window->Windows().empty(); }));
    // Closed with its window: the end of the stream arrives.
    std::uint8_t byte = 0;
    EXPECT_FALSE(support::ReceiveExactly(silent.get(), &byte, 1, std::chrono::seconds(30)));
}

TEST(ListeningWindowTest, StopListeningClosesThePortAndKeepsTheSessionsUntilTheDialogReturns) {
    Listening listening;
    const support::ConnectingServer staying(listening.port, 64, 48, "staying");
    ASSERT_TRUE(
        WaitUntil([&] { return listening.ShownTitles() == QStringList{Title("staying")}; }));
    QTest::mouseClick(listening.window->StopButton(), Qt::LeftButton);
    EXPECT_FALSE(listening.window->isVisible());
    EXPECT_FALSE(listening.window->Listening());
    EXPECT_THROW(support::ConnectToLoopback(static_cast<std::uint16_t>(listening.port)),
                 std::exception);
    EXPECT_EQ(listening.ShownTitles(), QStringList{Title("staying")});

    // With nothing listening, the dialog comes back after the last session, so that the
    // program does not go on unseen.
    EXPECT_FALSE(listening.form.isVisible());
    listening.window->Windows().front()->close();
    EXPECT_TRUE(listening.form.isVisible());
}

// "&Listen for Connections" on the usual port, which a test program holds here (or another
// program already does): the user is told why nothing listens.
TEST(ListeningWindowTest, TheMenuEntryTellsWhyThePortCannotBeUsed) {
    Dialogs dialogs;
    net::UniqueFd holder;
    try {
        std::uint16_t port = 5500;
        holder = support::ListenOnLoopback(port);
    } catch (const std::exception&) {
        // Taken already.
    }
    RecordedMessages messages;
    dialogs.form.ListenForConnections1Click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Cannot listen on port 5500: Address already in use");
    EXPECT_EQ(StatusLines(dialogs.form), QStringList{messages.shown[0].text});
    EXPECT_TRUE(dialogs.form.Listening() == nullptr || !dialogs.form.Listening()->isVisible());
}

} // namespace
} // namespace corvex::shell::test
