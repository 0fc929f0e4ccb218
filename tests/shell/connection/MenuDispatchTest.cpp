/*
 * Checks how numeric command identifiers reach the dialog's popup menu. ApplicationEvents1Message
 * maps identifiers 10 to 28 onto the menu's items in order and triggers the matching item. The
 * items act on the active viewer window, which talks to a scripted RFB server whose received
 * client messages are inspected. ItemClicks counts triggers per item, Entries and
 * EntriesOfShownMenu read captions and ticks back from a menu, and KeysSent decodes the key events
 * the server received. The viewer tests activate the window before dispatching.
 */
#include "launch/Version.h"
#include "qt/ShellTestSupport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// Counts the clicks of each item of the dialog's menu.
class ItemClicks {
public:
    // Keeps one counter per item, indexed like the menu's actions. guard_ is the connections'
    // context object, so the connections are dropped with this object, and a fresh ItemClicks sees
    // only its own clicks.
    explicit ItemClicks(TForm1& form) : counts_(form.PopupMenu1()->actions().size(), 0) {
        const QList<QAction*> items = form.PopupMenu1()->actions();
        for (qsizetype i = 0; i < items.size(); ++i) {
            QObject::connect(items[i], &QAction::triggered, &guard_, [this, i] { ++counts_[i]; });
        }
    }
    const std::vector<int>& Counts() const { return counts_; }

private:
    QObject guard_;
    std::vector<int> counts_;
};

// One menu entry as read back: separators carry an empty caption, and ticked is the action's
// checked state.
struct Entry {
    QString caption;
    bool separator;
    bool ticked;
};

// The menu's entries, or only those it shows.
std::vector<Entry> Entries(const QMenu& menu, bool visibleOnly = false) {
    std::vector<Entry> entries;
    for (const QAction* action : menu.actions()) {
        if (visibleOnly && !action->isVisible()) {
            continue;
        }
        entries.push_back({action->isSeparator() ? QString() : action->text(),
                           action->isSeparator(), action->isChecked()});
    }
    return entries;
}

constexpr std::uint32_t LastCommand = 28;
// Identifiers run from 10 to LastCommand inclusive, so 28 - 10 + 1 gives 19 entries, matching the
// table in the first test.
constexpr std::size_t EntryCount = LastCommand - 10 + 1;

TEST(MenuDispatchTest, EntriesInOrderWithIdentifiers10To28) {
    Dialogs dialogs;
    const QList<QAction*> items = dialogs.form.PopupMenu1()->actions();
    const QList<QAction*> entries = dialogs.form.SystemMenu().actions();
    const struct {
        const char* name;
        const char* caption;
        bool ticked = false; // shown with a tick when on
    } expected[] = {
        {"N1", nullptr},
        {"Options1", "Connection &Options"},
        {"ConnectionInfomation1", "Connection &Info"},
        {"RequestScreenRefresh1", "&Request Screen Refresh"},
        {"N2", nullptr},
        {"mFullScreen", "&Full Screen", true},
        {"NewConnection1", "&New Connection"},
        {"N3", nullptr},
        {"About1", "&About"},
        {"SendF81", "Send F&8"},
        {"SendCtrlAltDel1", "Send Ctrl+Alt+&Del"},
        {"N4", nullptr},
        {"Stretch1", "&Stretch", true},
        {"ViewOnly1", "&View Only", true},
        {"N5", nullptr},
        {"Disconnect1", "Dis&connect"},
        {"LosslessRefresh1", "&Lossless Refresh"},
        {"N6", nullptr},
        {"ListenForConnections1", "&Listen for Connections"},
    };
    ASSERT_EQ(items.size(), EntryCount);
    ASSERT_EQ(entries.size(), EntryCount);
    // Item i of both the popup menu and the system menu carries identifier 10 + i, so index 6 is
    // identifier 16, "&New Connection".
    for (std::size_t i = 0; i < EntryCount; ++i) {
        const auto at = static_cast<qsizetype>(i);
        EXPECT_EQ(items[at]->objectName(), expected[i].name);
        EXPECT_EQ(entries[at]->data().toUInt(), 10 + i);
        EXPECT_EQ(entries[at]->isSeparator(), expected[i].caption == nullptr) << i;
        EXPECT_EQ(entries[at]->isCheckable(), expected[i].ticked) << i;
        if (expected[i].caption != nullptr) {
            EXPECT_EQ(entries[at]->text(), expected[i].caption);
        }
    }
}

TEST(MenuDispatchTest, IdentifiersOutside10To28ClickNothing) {
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    RecordedMessages messages;
    ItemClicks clicks(form);
    // Values just below and above the range, and 0x10009, whose low 16 bits are 9, all fall
    // outside 10 to 28.
    for (const std::uint32_t command : {0u, 9u, LastCommand + 1, 100u, 0xFFFFu, 0x10009u}) {
        form.ApplicationEvents1Message(command);
    }
    EXPECT_EQ(clicks.Counts(), std::vector<int>(EntryCount, 0));
    // No item fired, so the dialog stays hidden and no message box appears.
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

TEST(MenuDispatchTest, EachIdentifierClicksItsItem) {
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    RecordedMessages messages;
    for (std::uint32_t command = 10; command <= LastCommand; ++command) {
        // A new counter for each identifier, so each step expects exactly one click, at index
        // command - 10.
        ItemClicks clicks(form);
        form.ApplicationEvents1Message(command);
        std::vector<int> expected(EntryCount, 0);
        expected[command - 10] = 1;
        EXPECT_EQ(clicks.Counts(), expected) << command;
    }
    // Only the low 16 bits count.
    ItemClicks clicks(form);
    // 0x30010 keeps 0x0010 = 16 after masking, which is index 6, "&New Connection".
    form.ApplicationEvents1Message(0x30010u);
    EXPECT_EQ(clicks.Counts()[6], 1);
    // Without an active viewer window only "&New Connection" and "&About" do something.
    EXPECT_TRUE(form.isVisible());
    // The only message is the About box from identifier 18 in the loop; with no viewer window it
    // is owned by the dialog.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "About");
    EXPECT_EQ(messages.shown[0].owner, &form);
}

TEST(MenuDispatchTest, EntriesActOnTheActiveViewerWindow) {
    ConnectedSession session(320, 240, "menu");
    ASSERT_TRUE(session.Shown());
    TForm1& form = session.form;
    TViewer_F& window = *session.window;
    RecordedMessages messages;
    ASSERT_TRUE(Activate(window));

    form.ApplicationEvents1Message(15); // "&Full Screen"
    EXPECT_TRUE(window.FullScreen());
    ASSERT_TRUE(Activate(window));
    // 9 is out of range and 19 sends F8, so neither may leave full screen.
    form.ApplicationEvents1Message(9);
    form.ApplicationEvents1Message(19);
    EXPECT_TRUE(window.FullScreen());
    form.ApplicationEvents1Message(15);
    EXPECT_FALSE(window.FullScreen());

    ASSERT_TRUE(Activate(window));
    form.ApplicationEvents1Message(18); // "&About"
    form.ApplicationEvents1Message(12); // "Connection &Info"
    ASSERT_EQ(messages.shown.size(), 2u);
    // With a viewer window active, the About box is owned by that window rather than by the
    // dialog.
    EXPECT_EQ(messages.shown[0].owner, &window);
    // The About box names the program and its version.
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        QStringLiteral("Corvex VNC Viewer %1\r\n").arg(QLatin1String(launch::Version))));
    EXPECT_EQ(messages.shown[1].caption, "Connection Info");
    // The desktop's name, not the window's title.
    EXPECT_FALSE(messages.shown[1].text.contains("Corvex VNC Viewer"))
        << messages.shown[1].text.toStdString();

    // A refresh asks for the whole screen, not only for what changed. The session's own first
    // request is answered by nothing here, so it stays the only one until then.
    ASSERT_TRUE(WaitUntil([&] { return !session.server.MessagesOfType(3).empty(); }));
    // Type 3 is the RFB framebuffer update request, whose byte 1 is the incremental flag, so 0
    // asks for the whole screen. Only requests after the count taken here are searched.
    const std::size_t requests = session.server.MessagesOfType(3).size();
    form.ApplicationEvents1Message(13); // "&Request Screen Refresh"
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<ClientMessage> sent = session.server.MessagesOfType(3);
        return std::any_of(sent.begin() + static_cast<std::ptrdiff_t>(requests), sent.end(),
                           [](const ClientMessage& request) { return request.bytes[1] == 0; });
    }));

    // A lossless refresh with JPEG in force: the encodings without a quality, then a request
    // for the whole screen.
    ASSERT_TRUE(WaitUntil([&] { return !session.server.MessagesOfType(2).empty(); }));
    // Type 2 is SetEncodings. The setting changes below are awaited as one more announcement, and
    // the lossless one is taken after it: with one announcement so far, announcements is 2, the
    // settings' one sits at index 1 and the lossless one at index 2.
    const std::size_t announcements = session.server.MessagesOfType(2).size() + 1;
    window.Viewer().SetAutoQuality(false);
    window.Viewer().SetJpegQuality(5);
    window.Viewer().SetCodec(viewer::vncTight);
    ASSERT_TRUE(
        WaitUntil([&] { return session.server.MessagesOfType(2).size() >= announcements; }));
    const std::size_t requestsBefore = session.server.MessagesOfType(3).size();
    form.ApplicationEvents1Message(26); // "&Lossless Refresh"
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<ClientMessage> sent = session.server.MessagesOfType(3);
        return session.server.MessagesOfType(2).size() > announcements &&
               std::any_of(sent.begin() + static_cast<std::ptrdiff_t>(requestsBefore), sent.end(),
                           [](const ClientMessage& request) { return request.bytes[1] == 0; });
    }));
    const std::vector<std::uint8_t> lossless =
        session.server.MessagesOfType(2)[announcements].bytes;
    // SetEncodings has a 4-byte header (type, padding, 16-bit count) followed by 4-byte big-endian
    // encodings. Byte 7 is therefore the low byte of the first encoding, 7 for Tight.
    ASSERT_GE(lossless.size(), 8u);
    EXPECT_EQ(lossless[7], 7); // Tight first
    // Each encoding is read big-endian from offset 4. None may fall in 0xFFFFFFE0 to 0xFFFFFFE9,
    // the range the test flags as a JPEG quality.
    for (std::size_t at = 4; at + 4 <= lossless.size(); at += 4) {
        const std::uint32_t encoding = (std::uint32_t{lossless[at]} << 24) |
                                       (std::uint32_t{lossless[at + 1]} << 16) |
                                       (std::uint32_t{lossless[at + 2]} << 8) | lossless[at + 3];
        EXPECT_FALSE(encoding >= 0xFFFFFFE0 && encoding <= 0xFFFFFFE9) << "a JPEG quality";
    }

    EXPECT_FALSE(form.isVisible());
    // New Connection shows the dialog even while a session is open.
    form.ApplicationEvents1Message(16); // "&New Connection"
    EXPECT_TRUE(form.isVisible());
}

// Shows the menu, reads its entries and closes it again.
std::vector<Entry> EntriesOfShownMenu(const std::function<void()>& show) {
    std::vector<Entry> shown;
    // Polls every 10 ms for the active popup, reads only its visible entries, then closes it and
    // stops. The timer starts before show() so that it can fire even if show() only returns once
    // the menu has closed.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&shown, &poll] {
        if (auto* menu = dynamic_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = Entries(*menu, true);
            menu->close();
            poll.stop();
        }
    });
    poll.start(10);
    show();
    // Stays empty if no popup was found before show() returned.
    return shown;
}

TEST(MenuDispatchTest, MenuOfferedOnTheViewerWindowWholeAndOnTheDialogWhereItActs) {
    ConnectedSession session(64, 48, "context");
    ASSERT_TRUE(session.Shown());
    TForm1& form = session.form;
    const std::vector<Entry> expected = Entries(form.SystemMenu());

    ASSERT_TRUE(Activate(*session.window));
    const std::vector<Entry> onViewer =
        EntriesOfShownMenu([&] { QTest::keyClick(&session.View(), Qt::Key_F8); });
    ASSERT_EQ(onViewer.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(onViewer[i].caption, expected[i].caption);
        EXPECT_EQ(onViewer[i].separator, expected[i].separator);
    }

    form.show();
    ASSERT_TRUE(Activate(form));
    // On the dialog, a mouse context-menu event opens the menu. Hidden entries are skipped, and
    // separators are dropped before the captions are compared.
    const std::vector<Entry> onDialog = EntriesOfShownMenu([&] {
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                                  form.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&form, &request);
    });
    const std::vector<QString> captions = [&] {
        std::vector<QString> shown;
        for (const Entry& entry : onDialog) {
            if (!entry.separator) {
                shown.push_back(entry.caption);
            }
        }
        return shown;
    }();
    EXPECT_EQ(captions,
              (std::vector<QString>{"&New Connection", "&About", "&Listen for Connections"}));
    // The menu key is the viewer's own: the server never sees it.
    for (const ClientMessage& key : session.server.MessagesOfType(4)) {
        EXPECT_NE(ReadU32(key.bytes, 4), 0xFFC5u);
    }
}

// Whether the menu, opened with F8 over the viewer, shows a tick on the entry with this caption.
bool TickedOnTheViewer(ConnectedSession& session, const QString& caption) {
    const std::vector<Entry> shown =
        EntriesOfShownMenu([&] { QTest::keyClick(&session.View(), Qt::Key_F8); });
    return std::any_of(shown.begin(), shown.end(), [&](const Entry& entry) {
        return entry.caption == caption && entry.ticked;
    });
}

// Lists each key event as its key symbol and a down flag, where a nonzero byte 1 means a press.
std::vector<std::pair<std::uint32_t, bool>> KeysSent(const ScriptedRfbServer& server) {
    std::vector<std::pair<std::uint32_t, bool>> sent;
    for (const ClientMessage& key : server.MessagesOfType(4)) {
        sent.emplace_back(ReadU32(key.bytes, 4), key.bytes[1] != 0);
    }
    return sent;
}

TEST(MenuDispatchTest, KeysStretchViewOnlyAndDisconnectActOnTheActiveViewerWindow) {
    ConnectedSession session(64, 48, "entries");
    ASSERT_TRUE(session.Shown());
    TForm1& form = session.form;
    viewer::TCorvexVNCViewer& control = session.Control();
    ASSERT_TRUE(Activate(*session.window));

    form.ApplicationEvents1Message(20); // "Send Ctrl+Alt+&Del"
    ASSERT_TRUE(WaitUntil([&] { return KeysSent(session.server).size() >= 6; }));
    // Three presses, then their releases in reverse order.
    EXPECT_EQ(KeysSent(session.server),
              (std::vector<std::pair<std::uint32_t, bool>>{{0xFFE3, true},
                                                           {0xFFE9, true},
                                                           {0xFFFF, true},
                                                           {0xFFFF, false},
                                                           {0xFFE9, false},
                                                           {0xFFE3, false}}));

    // Each switches on and off again, and the menu ticks it while it is on.
    const struct {
        std::uint32_t command;
        const char* caption;
        // View Only counts as on only when neither keys nor mouse are passed to the server.
        std::function<bool()> on;
    } switches[] = {
        {22, "&Stretch", [&] { return control.Stretch(); }},
        {23, "&View Only", [&] { return !control.TransferKeys() && !control.TransferMouse(); }},
    };
    for (const auto& entry : switches) {
        SCOPED_TRACE(entry.caption);
        EXPECT_FALSE(entry.on());
        EXPECT_FALSE(TickedOnTheViewer(session, entry.caption));
        ASSERT_TRUE(Activate(*session.window));
        form.ApplicationEvents1Message(entry.command);
        EXPECT_TRUE(entry.on());
        EXPECT_TRUE(TickedOnTheViewer(session, entry.caption));
        ASSERT_TRUE(Activate(*session.window));
        form.ApplicationEvents1Message(entry.command);
        EXPECT_FALSE(entry.on());
        // Switching off must restore both key and mouse transfer, for Stretch as well.
        EXPECT_TRUE(control.TransferKeys() && control.TransferMouse());
    }

    // The window closes, its session ends and the dialog comes back.
    ASSERT_TRUE(Activate(*session.window));
    form.ApplicationEvents1Message(25); // "Dis&connect"
    // session.window turns null once the window is gone, and the dialog is then shown again.
    EXPECT_TRUE(WaitUntil([&] { return session.window.isNull(); }));
    EXPECT_TRUE(form.isVisible());
}

// F8 opens the menu, so the menu sends it; the window says how to open it when it first shows.
TEST(MenuDispatchTest, SendF8ReachesTheServerAndTheWindowTellsHowToOpenTheMenu) {
    ConnectedSession session(64, 48, "send f8");
    ASSERT_TRUE(session.Shown());
    // The hint appears as a tooltip when the window first shows.
    EXPECT_TRUE(WaitUntil([] { return QToolTip::text() == QLatin1String(TViewer_F::MenuHint); }));
    ASSERT_TRUE(Activate(*session.window));
    session.form.ApplicationEvents1Message(19); // "Send F&8"
    ASSERT_TRUE(WaitUntil([&] { return KeysSent(session.server).size() >= 2; }));
    // Send F8 delivers one press and one release to the server instead of opening the menu.
    EXPECT_EQ(KeysSent(session.server),
              (std::vector<std::pair<std::uint32_t, bool>>{{0xFFC5, true}, {0xFFC5, false}}));
}

} // namespace
} // namespace corvex::shell::test
