/*
 * Checks the connection form itself: its layout, captions, tab order and keys, how the host and
 * port fields become a server, and the refusals that stop a connect before any window exists. It
 * also checks how each viewer window follows the events of its own control. One table of field
 * cases is checked twice: through ServerFromFields directly, and for its refused rows through a
 * click on Connect. Several tests call a control's event callbacks by hand against a
 * SilentListener, so the window's reaction is checked without a real session; others run a
 * ConnectedSession with a scripted server.
 */
#include "qt/ShellTestSupport.h"
#include "shell/common/SecurityText.h"
#include "shell/connection/ConnectionFields.h"
#include "viewer/CorvexVNCViewer.h"

#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

TEST(ConnectionDialogTest, LayoutCaptionsAndPasswordEcho) {
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, WaitMilliseconds));
    EXPECT_EQ(form.windowTitle(), "Corvex VNC Viewer");
    // The described sizes are the least the frame and its controls take; the font in use
    // may need more.
    EXPECT_GE(form.width(), 322);
    EXPECT_GE(form.height(), 216);
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // fixed frame
    EXPECT_EQ(form.font().family(), "Arial");
    EXPECT_EQ(form.font().pixelSize(), 12);

    // Each control with its least size and starting text. An empty QSize has width and height -1,
    // so a label's size checks always pass.
    const struct {
        QWidget* widget;
        QSize size; // empty: as large as its caption
        QString text;
    } components[] = {
        {form.Label1(), {}, "Host Addr:"},      {form.Label2(), {}, "Host Port:"},
        {form.Label3(), {}, "Password:"},       {form.lblUserName(), {}, "User Name:"},
        {form.edUserName(), {121, 23}, ""},     {form.Edit1(), {121, 23}, ""},
        {form.Edit2(), {121, 23}, "5900"},      {form.Edit3(), {121, 23}, ""},
        {form.BitBtn1(), {75, 25}, "&Connect"}, {form.BitBtn2(), {75, 25}, "C&ancel"},
        {form.BitBtn3(), {75, 25}, "&Options"}, {form.ListBox1(), {287, 89}, ""},
    };
    // Text is compared by widget kind; the list box, neither label, field nor button, is not
    // compared.
    for (const auto& c : components) {
        EXPECT_EQ(c.widget->parentWidget(), &form) << c.text.toStdString();
        EXPECT_GE(c.widget->width(), c.size.width()) << c.text.toStdString();
        EXPECT_GE(c.widget->height(), c.size.height()) << c.text.toStdString();
        if (auto* label = dynamic_cast<QLabel*>(c.widget)) {
            EXPECT_EQ(label->text(), c.text);
        } else if (auto* edit = dynamic_cast<QLineEdit*>(c.widget)) {
            EXPECT_EQ(edit->text(), c.text);
        } else if (auto* button = dynamic_cast<QPushButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.text);
        }
    }
    // Four rows of caption and field, top to bottom, above the status list; the first three
    // with a button beside them. The user name comes before the password.
    const QWidget* rows[][3] = {{form.Label1(), form.Edit1(), form.BitBtn1()},
                                {form.Label2(), form.Edit2(), form.BitBtn2()},
                                {form.lblUserName(), form.edUserName(), form.BitBtn3()},
                                {form.Label3(), form.Edit3(), nullptr}};
    // rowTop is the bottom of the row above, button included, so each field must start below the
    // whole of that row.
    int rowTop = 0;
    for (const auto& [caption, field, button] : rows) {
        EXPECT_LT(caption->geometry().right(), field->geometry().left());
        EXPECT_EQ(field->geometry().left(), form.Edit1()->geometry().left());
        EXPECT_EQ(field->geometry().right(), form.Edit1()->geometry().right());
        EXPECT_GT(field->geometry().top(), rowTop);
        rowTop = field->geometry().bottom();
        if (button != nullptr) {
            EXPECT_LT(field->geometry().right(), button->geometry().left());
            // The button spans the vertical centre of both caption and field, so the three share
            // one row.
            for (const QWidget* widget : {caption, field}) {
                EXPECT_TRUE(button->geometry().contains(button->geometry().left(),
                                                        widget->geometry().center().y()));
            }
            rowTop = std::max(rowTop, button->geometry().bottom());
        }
        EXPECT_EQ(caption->geometry().left(), form.Label1()->geometry().left());
    }
    EXPECT_GT(form.ListBox1()->geometry().top(), rowTop);
    EXPECT_EQ(form.ListBox1()->geometry().left(), form.Label1()->geometry().left());
    EXPECT_GE(form.ListBox1()->geometry().right(), form.BitBtn1()->geometry().right());
    EXPECT_TRUE(form.BitBtn1()->isDefault());
    EXPECT_EQ(form.ListBox1()->count(), 0);

    TypeInto(*form.Edit3(), "secret");
    EXPECT_EQ(form.Edit3()->text(), "secret");
    // The password field shows one # per character: six for secret.
    EXPECT_EQ(form.Edit3()->displayText(), "######");
}

TEST(ConnectionDialogTest, TabOrder) {
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    ASSERT_TRUE(Activate(form));
    form.Edit1()->setFocus();
    // Focus ends back on Edit1, so the order is a closed cycle.
    const QWidget* order[] = {form.Edit2(),    form.edUserName(), form.Edit3(),   form.BitBtn1(),
                              form.ListBox1(), form.BitBtn2(),    form.BitBtn3(), form.Edit1()};
    for (const QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

TEST(ConnectionDialogTest, BlankHostShowsTheMessageAndCreatesNoWindow) {
    // An empty host and a blank-only host are refused alike, so the host is checked after
    // trimming.
    for (const QString& host : {QString(), QStringLiteral("   ")}) {
        Dialogs dialogs;
        TForm1& form = dialogs.form;
        RecordedMessages messages;
        form.show();
        form.AddStatus("an earlier line");
        TypeInto(*form.Edit1(), host);
        QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);

        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Host addr can't been blank!");
        EXPECT_EQ(messages.shown[0].caption, "Corvex VNC Viewer");
        EXPECT_EQ(form.ViewerWindow(), nullptr);
        EXPECT_TRUE(form.ViewerWindows().empty());
        // The refusal leaves the status list unchanged.
        EXPECT_EQ(StatusLines(form), QStringList{"an earlier line"});
    }
}

// The host field takes the command line's forms; the port field a port or nothing.
struct FieldsCase {
    const char* host;
    const char* port;
    const char* server; // empty: refused with this error
    int serverPort;
    // The expected message for a refused row; empty where a server results.
    const char* error;
};

void PrintTo(const FieldsCase& c, std::ostream* out) {
    *out << '"' << c.host << "\" \"" << c.port << '"';
}

const FieldsCase FieldsCases[] = {
    {"desk", "5901", "desk", 5901, ""},
    {" desk ", " 5901 ", "desk", 5901, ""},
    {"127.0.0.1:83", "5900", "127.0.0.1", 5983, ""},
    {"127.0.0.1::5983", "5900", "127.0.0.1", 5983, ""},
    {"127.0.0.1::5983", "", "127.0.0.1", 5983, ""},
    {"127.0.0.1::5983", "5983", "127.0.0.1", 5983, ""},
    {"[::1]:83", "5900", "::1", 5983, ""},
    {"[::1]::5983", "5900", "::1", 5983, ""},
    {"[::1]", "5983", "::1", 5983, ""},
    {"desk", "abc70000", "", 0, "bad port abc70000: the port must be a number from 1 to 65535"},
    {"desk", "71521", "", 0, "bad port 71521: the port must be a number from 1 to 65535"},
    {"desk", "-5", "", 0, "bad port -5: the port must be a number from 1 to 65535"},
    {"desk", "99999999", "", 0, "bad port 99999999: the port must be a number from 1 to 65535"},
    {"desk", "0", "", 0, "bad port 0: the port must be a number from 1 to 65535"},
    {"desk", "59x", "", 0, "bad port 59x: the port must be a number from 1 to 65535"},
    {"desk", "0x10", "", 0, "bad port 0x10: the port must be a number from 1 to 65535"},
    {"desk", "", "", 0, "no port: give one in the port field or as HOST::PORT"},
    {"desk::70000", "5900", "", 0,
     "bad server desk::70000: the port must be a number from 1 to 65535"},
    {"desk:x", "5900", "", 0,
     "bad server desk:x: the display must be a number from 0 to 59635 (an IPv6 address goes in "
     "brackets)"},
    {"desk::5983", "5901", "", 0, "two ports: 5983 in the host field and 5901 in the port field"},
};

class ConnectionFieldsTest : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(ConnectionFieldsTest, NameTheServerOrSayWhatIsWrong) {
    const FieldsCase& c = GetParam();
    const auto server = ServerFromFields(QString::fromLatin1(c.host), QString::fromLatin1(c.port));
    // A refused row must give no value and exactly the row's message.
    if (*c.server == '\0') {
        EXPECT_FALSE(server.value);
        EXPECT_EQ(server.error, c.error);
        return;
    }
    ASSERT_TRUE(server.value) << server.error;
    EXPECT_EQ(server.value->host, c.server);
    EXPECT_EQ(server.value->port, c.serverPort);
}

// With no name generator, gtest numbers the cases, and PrintTo shows both fields in the output.
INSTANTIATE_TEST_SUITE_P(Fields, ConnectionFieldsTest, ::testing::ValuesIn(FieldsCases));

// The options dialog's CA file is one that can be read, or the message says why and nothing
// connects.
TEST(ConnectionDialogTest, ACaFileThatCannotBeReadStopsTheConnect) {
    // One path names no file and the other names the folder itself: the two reasons the message
    // tells apart.
    QTemporaryDir folder;
    const struct {
        QString path;
        QString told;
    } cases[] = {
        {folder.filePath("none.pem"),
         QStringLiteral("cannot read the CA file %1 (no such file or directory)")
             .arg(folder.filePath("none.pem"))},
        {folder.path(),
         QStringLiteral("cannot read the CA file %1 (not a regular file)").arg(folder.path())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Dialogs dialogs;
        TForm1& form = dialogs.form;
        RecordedMessages messages;
        form.show();
        dialogs.options.edX509CaFile()->setText(c.path);
        TypeInto(*form.Edit1(), QStringLiteral("127.0.0.1"));
        QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);
        // The CA file is checked on Connect before any window is made; the port field keeps its
        // 5900 default.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.told);
        EXPECT_TRUE(form.ViewerWindows().empty());
    }
}

// A refused port or address is said in a message; no window is made and nothing connects.
TEST(ConnectionDialogTest, RefusedFieldsShowTheMessageAndCreateNoWindow) {
    // Reuses the refused rows of the field table, so the form must show ServerFromFields's
    // messages word for word.
    for (const FieldsCase& c : FieldsCases) {
        if (*c.server != '\0') {
            continue;
        }
        SCOPED_TRACE(std::string(c.host) + " " + c.port);
        Dialogs dialogs;
        TForm1& form = dialogs.form;
        RecordedMessages messages;
        form.show();
        TypeInto(*form.Edit1(), QString::fromLatin1(c.host));
        TypeInto(*form.Edit2(), QString::fromLatin1(c.port));
        QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);

        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.error);
        EXPECT_EQ(messages.shown[0].caption, "Corvex VNC Viewer");
        EXPECT_EQ(form.ViewerWindow(), nullptr);
        EXPECT_TRUE(form.ViewerWindows().empty());
    }
}

TEST(ConnectionDialogTest, TheHostFieldSaysWhatItTakes) {
    Dialogs dialogs;
    EXPECT_EQ(dialogs.form.Edit1()->placeholderText(), "host, host:display or host::port");
}

TEST(ConnectionDialogTest, ConnectConfiguresTheNewWindowsControl) {
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    form.show();
    form.AddStatus("an earlier line");
    // Blanks around a host with display 1.
    TypeInto(*form.Edit1(), " some-host:1 ");
    TypeInto(*form.Edit2(), "5900");
    TypeInto(*form.Edit3(), "pw");
    TypeInto(*form.edUserName(), "ann");
    QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);

    TViewer_F* window = form.ViewerWindow();
    ASSERT_NE(window, nullptr);
    const viewer::TCorvexVNCViewer& control = window->Viewer();
    EXPECT_EQ(control.Server(), "some-host"); // the host alone, without the blanks around it
    EXPECT_EQ(control.Port(), 5901);          // display 1
    EXPECT_EQ(control.Password(), "pw");
    EXPECT_EQ(control.UserName(), "ann");
    EXPECT_EQ(control.Encryption(), viewer::EncryptionPolicy::Prefer); // the options' default
    EXPECT_TRUE(control.X509CaFile().empty());
    // A new connect clears the status list.
    EXPECT_FALSE(StatusLines(form).contains("an earlier line"));
    EXPECT_FALSE(window->FullScreen());
    EXPECT_TRUE(control.ShareDesktop()); // the options dialog's "Shared", checked to begin with
}

TEST(ConnectionDialogTest, EachWindowActsOnTheEventsOfItsOwnControl) {
    SilentListener listener;
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    RecordedMessages messages;
    form.show();
    ConnectTo(form, listener.Port());
    const QPointer<TViewer_F> first = form.ViewerWindow();
    ASSERT_TRUE(first);
    viewer::TCorvexVNCViewer& firstControl = first->Viewer();
    // Its session is up: the window shows, the dialog hides and the attempt is over.
    firstControl.OnConnected(firstControl);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Connecting());

    form.show();
    ConnectTo(form, listener.Port());
    const QPointer<TViewer_F> second = form.ViewerWindow();
    ASSERT_TRUE(first && second);
    ASSERT_NE(first, second);
    EXPECT_EQ(form.ViewerWindows().size(), 2u);

    // Size and caption go to the window whose control reports them, not to the newest.
    firstControl.OnFrameSize(firstControl, 640, 480);
    EXPECT_EQ(first->size(), QSize(640, 480));
    EXPECT_EQ(first->maximumSize(), QSize(640, 480));
    // The second window's size is still unbounded.
    EXPECT_EQ(second->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    firstControl.OnHostName(firstControl, "office");
    EXPECT_EQ(first->windowTitle(), "office - Corvex VNC Viewer (not encrypted)");
    // Viewer_F is the title a window has before any host name arrives.
    EXPECT_EQ(second->windowTitle(), "Viewer_F");
    EXPECT_FALSE(second->isVisible());

    // Status lines go to the dialog; an error ends the attempt of the window that reports it,
    // which closes once the user has read the message, and the older window runs on.
    viewer::TCorvexVNCViewer& secondControl = second->Viewer();
    firstControl.OnStatus(firstControl, "a status line");
    secondControl.OnConnectError(secondControl, "an error line");
    EXPECT_EQ(StatusLines(form).mid(StatusLines(form).size() - 2),
              (QStringList{"a status line", "an error line"}));
    // The list selects its newest line.
    EXPECT_EQ(form.ListBox1()->currentRow(), form.ListBox1()->count() - 1);
    EXPECT_FALSE(form.Connecting());
    EXPECT_TRUE(WaitUntil([&] { return second.isNull(); }));
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(first.isNull());

    // A close from the first control ends its session without a message; the dialog shows again
    // and the window goes.
    firstControl.OnConnectClose(firstControl);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(WaitUntil([&] { return first.isNull(); }));
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST(ConnectionDialogTest, FailedAuthenticationShowsTheMessageThenClosesTheWindow) {
    SilentListener listener;
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    RecordedMessages messages;
    form.show();
    ConnectTo(form, listener.Port());
    const QPointer<TViewer_F> window = form.ViewerWindow();
    ASSERT_TRUE(window);

    viewer::TCorvexVNCViewer& control = window->Viewer();
    // Called by hand, as though the server had refused the password; the window stays until the
    // message has been handled.
    control.OnAuthFail(control);
    EXPECT_FALSE(window.isNull());
    ASSERT_TRUE(WaitUntil([&] { return !messages.shown.empty() && window.isNull(); }));
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("The password was not accepted by 127.0.0.1 port %1").arg(listener.Port()));
    EXPECT_EQ(messages.shown[0].action, "Try again");
    EXPECT_EQ(messages.shown[0].caption, "Corvex VNC Viewer");
    EXPECT_EQ(messages.shown[0].owner, &form);
    EXPECT_TRUE(form.isVisible());
}

TEST(ConnectionDialogTest, SessionShowsItsWindowAndEndsWithIt) {
    auto session = std::make_unique<ConnectedSession>(320, 240, "desk top");
    TForm1& form = session->form;
    ASSERT_TRUE(session->Shown());
    TViewer_F& window = *session->window;
    EXPECT_EQ(window.windowTitle(), "desk top - Corvex VNC Viewer (not encrypted)");
    EXPECT_EQ(window.size(), QSize(320, 240));
    EXPECT_EQ(window.maximumSize(), QSize(320, 240));
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(StatusLines(form).isEmpty());

    RecordedMessages messages;
    ASSERT_TRUE(Activate(window));
    // Called while the viewer window is active, so the info message is owned by that window.
    form.ConnectionInfomation1Click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Connection Info");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(messages.shown[0].owner, &window);
    // The protection's lines as the session's security has them, the session in clear.
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("Connected to: desk top\r\nHost: 127.0.0.1:%1\r\n"
                             "Desktop geometry: 320 x 240\r\nProtocol: RFB 3.3\r\n%2\r\n"
                             "Encoding: Auto\r\n"
                             "Pixel format: depth 24 (32 bits per pixel), little-endian, "
                             "true colour rgb888")
                  .arg(session->server.Port())
                  .arg(ProtectionLines(window.Viewer().Security()).join("\r\n")));
    // The expected text was built from the same Security(), so this check pins the wording for a
    // session in clear.
    EXPECT_TRUE(messages.shown[0].text.contains("\r\nEncryption: not encrypted\r\n"));

    // The user closes the window: the session ends and the dialog comes back.
    window.close();
    EXPECT_TRUE(WaitUntil([&] { return session->window.isNull(); }));
    EXPECT_TRUE(form.isVisible());
}

TEST(ConnectionDialogTest, WindowFollowsTheDesktopsNewSize) {
    ConnectedSession session(320, 240, "resized");
    ASSERT_TRUE(session.Shown());
    TViewer_F& window = *session.window;
    // The desktop grows and then shrinks, and the window's size and maximum must follow both ways.
    for (const QSize size : {QSize(400, 300), QSize(200, 150)}) {
        session.server.SendDesktopSize(size.width(), size.height());
        // FrameWidth changing shows the new size has reached the control; the window is checked
        // after that.
        EXPECT_TRUE(WaitUntil([&] { return window.Viewer().FrameWidth() == size.width(); }));
        EXPECT_EQ(window.size(), size);
        EXPECT_EQ(window.maximumSize(), size);
    }
}

// The window stays and says so; the dialog comes back once the user closes it.
TEST(ConnectionDialogTest, ServerClosingTheSessionKeepsTheWindowUntilTheUserClosesIt) {
    ConnectedSession session(64, 48, "short");
    RecordedMessages messages;
    ASSERT_TRUE(session.Shown());
    session.server.Disconnect();
    // The socket dropping shows the server's close has been seen.
    ASSERT_TRUE(WaitUntil([&] { return !session.window->Viewer().SocketConnected(); }));
    QTest::qWait(50); // a close would come from the event loop
    ASSERT_FALSE(session.window.isNull());
    EXPECT_TRUE(session.window->isVisible());
    EXPECT_FALSE(session.form.isVisible());
    session.window->close();
    EXPECT_TRUE(WaitUntil([&] { return session.window.isNull(); }));
    EXPECT_TRUE(session.form.isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

TEST(ConnectionDialogTest, EscapeKeepsTheDialogAndCancelClosesIt) {
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    ASSERT_TRUE(Activate(form));
    // Escape in a field leaves the form open; only Cancel hides it.
    QTest::keyClick(form.Edit1(), Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace corvex::shell::test
