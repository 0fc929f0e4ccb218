#include "WindowTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// Opens the window menu with F8 over the viewer and acts on it while it is open (the menu
// runs its own loop until it closes); false when it does not open.
bool WithOpenedMenu(ConnectedSession& session, const std::function<void(QMenu&)>& act) {
    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) {
            return;
        }
        poll.stop();
        opened = true;
        act(*menu);
        menu->close();
    });
    poll.start(10);
    QTest::keyClick(&session.View(), Qt::Key_F8);
    return opened;
}

QAction* EntryOf(const QMenu& menu, const QString& caption) {
    for (QAction* action : menu.actions()) {
        if (action->text() == caption) {
            return action;
        }
    }
    return nullptr;
}

// "&Stretch" and "&View Only" picked with the mouse from the menu F8 opens: each switches on,
// is ticked the next time the menu opens, and switches off again.
TEST(MenuWindowTest, StretchAndViewOnlyAreTickedEntriesOfTheWindowMenu) {
    ConnectedSession session(320, 240, "menu");
    ASSERT_TRUE(session.Shown());
    ASSERT_TRUE(Settled(*session.window));
    const viewer::TCorvexVNCViewer& control = session.Control();
    const struct {
        const char* caption;
        std::function<bool()> on;
    } entries[] = {
        {"&Stretch", [&] { return control.Stretch(); }},
        {"&View Only", [&] { return !control.TransferKeys() && !control.TransferMouse(); }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.caption);
        for (const bool before : {false, true}) {
            ASSERT_TRUE(Activate(*session.window));
            ASSERT_EQ(entry.on(), before);
            const bool opened = WithOpenedMenu(session, [&](QMenu& menu) {
                QAction* action = EntryOf(menu, QString::fromLatin1(entry.caption));
                ASSERT_NE(action, nullptr);
                EXPECT_TRUE(action->isCheckable());
                EXPECT_EQ(action->isChecked(), before);
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
            });
            ASSERT_TRUE(opened);
            EXPECT_TRUE(WaitUntil([&] { return entry.on() == !before; }));
        }
    }
}

} // namespace
} // namespace corvex::shell::test
