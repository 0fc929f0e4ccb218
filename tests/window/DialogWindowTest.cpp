#include "WindowActions.h"
#include "WindowTestSupport.h"
#include "shell/common/CertificatePrompt.h"
#include "shell/common/PasswordPrompt.h"

#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// Dialogs of a fixed size: the window manager offers no maximising (nor resizing) on them.
TEST(DialogWindowTest, FixedSizeDialogsOfferNoMaximise) {
    Dialogs dialogs;
    const std::unique_ptr<QInputDialog> prompt =
        PasswordPrompt(&dialogs.form, QStringLiteral("127.0.0.1:5901"));
    net::TlsPeerCertificate certificate;
    certificate.problems = net::certUnknownIssuer;
    CertificatePrompt certificatePrompt(&dialogs.form,
                                        {QStringLiteral("127.0.0.1"), 5901, certificate, {}});
    for (QWidget* dialog : std::initializer_list<QWidget*>{&dialogs.form, &dialogs.options,
                                                           prompt.get(), &certificatePrompt}) {
        SCOPED_TRACE(dialog->metaObject()->className());
        dialog->show();
        ASSERT_TRUE(Settled(*dialog));
        std::vector<std::string> actions;
        ASSERT_TRUE(WaitUntil([&] { return !(actions = AllowedActions(*dialog)).empty(); }));
        EXPECT_TRUE(std::find(actions.begin(), actions.end(), "_NET_WM_ACTION_CLOSE") !=
                    actions.end());
        for (const std::string& action : actions) {
            EXPECT_FALSE(action.starts_with("_NET_WM_ACTION_MAXIMIZE")) << action;
            EXPECT_NE(action, "_NET_WM_ACTION_RESIZE");
        }
        dialog->hide();
    }
}

// The application's own loop, in which steps run as the program's handlers do: there a quit
// closes every window and ends the loop. It notes whether the program asked to quit.
class ProgramLoop final : public QObject {
public:
    ProgramLoop() { QCoreApplication::instance()->installEventFilter(this); }
    ~ProgramLoop() override { QCoreApplication::instance()->removeEventFilter(this); }

    void Run(const std::function<void()>& steps) {
        QTimer::singleShot(0, this, [&steps] {
            steps();
            QCoreApplication::exit(0);
        });
        QApplication::exec();
    }
    bool QuitAsked() const { return quitAsked_; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        quitAsked_ = quitAsked_ || event->type() == QEvent::Quit;
        return QObject::eventFilter(watched, event);
    }

    bool quitAsked_ = false;
};

// The dialog shown again over running sessions ("&New Connection"), then dismissed.
TEST(DialogWindowTest, ClosingTheDialogKeepsTheSessionsAndTheLastWindowEndsTheProgram) {
    ScriptedRfbServer second(300, 200, "second");
    ConnectedSession session(300, 200, "first");
    ASSERT_TRUE(session.Shown());
    TForm1& form = session.form;
    ProgramLoop loop;
    loop.Run([&] {
        const auto dismiss = [&](const char* how) {
            SCOPED_TRACE(how);
            form.NewConnection1Click();
            ASSERT_TRUE(WaitUntil([&] { return form.isVisible(); }));
            if (how == std::string("C&ancel")) {
                QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
            } else {
                form.close(); // as the window manager's close box does
            }
            EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
        };
        dismiss("C&ancel");
        dismiss("close box");
        ASSERT_TRUE(session.window && session.window->isVisible());
        EXPECT_TRUE(session.Control().SessionRunning());

        // Two sessions: closing the first brings the dialog back; dismissing it keeps the second.
        form.NewConnection1Click();
        ConnectTo(form, second.Port());
        const QPointer<TViewer_F> next = form.ViewerWindow();
        ASSERT_TRUE(WaitUntil([&] { return next && next->isVisible(); }));
        session.window->close();
        ASSERT_TRUE(WaitUntil([&] { return session.window.isNull() && form.isVisible(); }));
        QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        ASSERT_TRUE(next && next->isVisible());
        EXPECT_TRUE(next->Viewer().SessionRunning());
        EXPECT_FALSE(loop.QuitAsked());

        // No session left: the dialog's "C&ancel" ends the program.
        next->close();
        ASSERT_TRUE(WaitUntil([&] { return next.isNull() && form.isVisible(); }));
        EXPECT_FALSE(loop.QuitAsked());
        QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
        EXPECT_TRUE(loop.QuitAsked());
    });
}

} // namespace
} // namespace corvex::shell::test
