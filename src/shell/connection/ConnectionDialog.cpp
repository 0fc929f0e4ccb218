/*
 * Builds the connection dialog and starts connections from it. The constructor lays out the four
 * fields, the three buttons and the status list, wires the buttons and the connect timer, then
 * builds the menu and runs FormCreate. "&Connect" checks the fields and the options dialog's SOCKS
 * and CA file settings, then creates a new viewer window, sets up its control from the fields and
 * options, and starts the attempt, over the stored ssh tunnel when there is one. Viewer windows
 * are held as QPointers, so a destroyed window reads as null. Closing the dialog quits the program
 * only when no viewer or listening window is left visible.
 */
#include "shell/connection/ConnectionDialog.h"

#include "launch/CaFile.h"
#include "net/TUSocket.h"
#include "shell/common/ApplicationTitle.h"
#include "shell/common/FormStyle.h"
#include "shell/common/MessageBox.h"
#include "shell/connection/ConnectionFields.h"
#include "shell/connection/ListeningWindow.h"
#include "shell/connection/RecentServerCompletion.h"
#include "shell/connection/StatusList.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/SocksMapping.h"
#include "shell/viewer/SessionRecovery.h"
#include "shell/viewer/ViewerWidget.h"
#include "shell/viewer/ViewerWindow.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace corvex::shell {
namespace {

// The sizes of the dialog's description: every control is at least this large, and larger
// where its font needs more.
constexpr QSize EditSize(121, 23);
constexpr QSize ButtonSize(75, 25);

QLabel* Label(const char* caption, QWidget* parent) {
    return new QLabel(QString::fromLatin1(caption), parent);
}

QLineEdit* Edit(const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setMinimumSize(EditSize);
    return edit;
}

QPushButton* Button(const char* caption, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setMinimumSize(ButtonSize);
    return button;
}

} // namespace

TForm1::TForm1(TOption_F& options) : options_(options) {
    setWindowTitle(QLatin1String(ApplicationTitle));
    SetFormFont(*this, "Arial", 12);

    label1_ = Label("Host Addr:", this);
    edit1_ = Edit(QString(), this);
    edit1_->setPlaceholderText(QStringLiteral("host, host:display or host::port"));
    label2_ = Label("Host Port:", this);
    edit2_ = Edit(QStringLiteral("5900"), this);
    lblUserName_ = Label("User Name:", this);
    edUserName_ = Edit(QString(), this);
    edUserName_->setPlaceholderText(QStringLiteral("optional"));
    label3_ = Label("Password:", this);
    edit3_ = Edit(QString(), this);
    edit3_->setEchoMode(QLineEdit::Password);
    edit3_->setStyleSheet(QStringLiteral("lineedit-password-character: 35")); // '#'
    bitBtn1_ = Button("&Connect", this);
    // As the default button, it is pressed by Enter in any field.
    bitBtn1_->setDefault(true);
    listBox1_ = new StatusList(this);
    bitBtn2_ = Button("C&ancel", this);
    bitBtn3_ = Button("&Options", this);
    // Built after the host, port and user name fields, since it is given all three together with
    // the options dialog.
    recentServers_ = new RecentServerCompletion(*edit1_, *edit2_, *edUserName_, options_);

    // Four rows of caption and field, the first three with a button beside them, above the
    // status list, which reaches a little past the buttons; the frame keeps the size the layout
    // needs for the font in use. The user name comes before the password, as log-ons ask them.
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(5);
    rows->setVerticalSpacing(7);
    constexpr int ButtonColumn = 3;
    rows->setColumnMinimumWidth(ButtonColumn - 1, 9);                   // a gap before the buttons
    rows->setColumnMinimumWidth(ButtonColumn, ButtonSize.width() + 10); // and after them
    // Only the field column stretches, so any extra width goes to the fields while captions and
    // buttons keep their size.
    rows->setColumnStretch(1, 1);
    // The password row has no button, so the third button sits beside the user name field.
    const struct {
        QLabel* caption;
        QLineEdit* field;
        QPushButton* button;
    } fields[] = {{label1_, edit1_, bitBtn1_},
                  {label2_, edit2_, bitBtn2_},
                  {lblUserName_, edUserName_, bitBtn3_},
                  {label3_, edit3_, nullptr}};
    int row = 0;
    for (const auto& [caption, field, button] : fields) {
        rows->addWidget(caption, row, 0);
        rows->addWidget(field, row, 1);
        if (button != nullptr) {
            rows->addWidget(button, row, ButtonColumn, Qt::AlignLeft);
        }
        ++row;
    }
    auto* form = new QVBoxLayout(this);
    // The dialog takes the layout's size hint and cannot be resized; a larger font enlarges it.
    form->setSizeConstraint(QLayout::SetFixedSize);
    form->setContentsMargins(16, 6, 19, 22);
    form->setSpacing(10);
    form->addLayout(rows);
    form->addWidget(listBox1_);

    setTabOrder(edit1_, edit2_);
    setTabOrder(edit2_, edUserName_);
    setTabOrder(edUserName_, edit3_);
    setTabOrder(edit3_, bitBtn1_);
    setTabOrder(bitBtn1_, listBox1_);
    setTabOrder(listBox1_, bitBtn2_);
    setTabOrder(bitBtn2_, bitBtn3_);

    connect(bitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // One timeout per attempt: StartAttempt restarts the timer and EndAttempt stops it.
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] { ConnectTimedOut(); });
    connect(bitBtn2_, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(bitBtn3_, &QPushButton::clicked, this, [this] { BitBtn3Click(); });

    CreateMenu();
    FormCreate();
}

// The windows report to this dialog: they go first.
TForm1::~TForm1() {
    // ViewerWindows leaves out windows already destroyed, so only live ones are deleted.
    for (TViewer_F* window : ViewerWindows()) {
        delete window;
    }
    listening_.reset();
}

TViewer_F* TForm1::ViewerWindow() const {
    return viewerWindow_;
}

std::vector<TViewer_F*> TForm1::ViewerWindows() const {
    std::vector<TViewer_F*> alive;
    // A destroyed window's entry is skipped here but not removed; BitBtn1Click prunes such
    // entries.
    for (const QPointer<TViewer_F>& window : windows_) {
        if (window) {
            alive.push_back(window);
        }
    }
    return alive;
}

void TForm1::AddStatus(const QString& text) {
    listBox1_->addItem(text);
    // Making the new last row current scrolls the list to it; with 3 lines, row 2 becomes current.
    listBox1_->setCurrentRow(listBox1_->count() - 1);
}

void TForm1::BitBtn1Click() {
    // All checks run before anything changes. On a failure a message is shown, and the running
    // attempt, the status list and the tunnel stay as they were.
    if (edit1_->text().trimmed().isEmpty()) {
        ShowMessage({this, QCoreApplication::applicationName(),
                     QStringLiteral("Host addr can't been blank!"), MessageIcon::None});
        return;
    }
    if (options_.GroupBoxSocks()->isChecked() &&
        options_.edSocksHost()->text().trimmed().isEmpty()) {
        ShowMessage({this, QCoreApplication::applicationName(),
                     QStringLiteral("SOCKS proxy host can't be blank!"), MessageIcon::None});
        return;
    }
    const QString caFile = options_.edX509CaFile()->text().trimmed();
    // An empty CA file field is not checked; otherwise any message CaFileError returns stops the
    // connect.
    if (const auto problem =
            caFile.isEmpty() ? std::nullopt : launch::CaFileError(caFile.toStdString())) {
        ShowMessage({this, QCoreApplication::applicationName(), QString::fromStdString(*problem),
                     MessageIcon::None});
        return;
    }
    const auto server = ServerFromFields(edit1_->text(), edit2_->text());
    if (!server.value) {
        ShowMessage({this, QCoreApplication::applicationName(),
                     QString::fromStdString(server.error), MessageIcon::None});
        return;
    }
    // One attempt at a time: a new one replaces the one running.
    if (Connecting()) {
        StopConnecting();
    }
    // Cleared after StopConnecting, so its "Stopped connecting" line does not stay in the list.
    listBox1_->clear();

    // Destroyed windows are pruned before a new one is added, so the list does not keep growing
    // with closed windows.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [](const QPointer<TViewer_F>& gone) { return gone.isNull(); }),
                   windows_.end());
    // Each "&Connect" gets a window of its own; earlier windows keep their sessions.
    auto* window = new TViewer_F(*this);
    windows_.emplace_back(window);
    viewerWindow_ = window;

    viewer::TCorvexVNCViewer& control = window->Viewer();
    control.SetServer(server.value->host);
    control.SetPort(server.value->port);
    control.SetUserName(edUserName_->text().toStdString());
    control.SetPassword(edit3_->text().toStdString());
    // Options and SOCKS settings go onto the control before it connects, so the session starts
    // with them.
    ApplyOptions(control);
    ApplySocksFrom(options_, control.Socket());
    window->SetFullScreen(options_.chkFullScreen()->isChecked());
    window->Recovery().SetAutomatic(options_.chkReconnect()->isChecked());
    window->View().SetSmoothScaling(options_.chkSmooth()->isChecked());
    // Kept until the session is up; SessionUp remembers it only then.
    attemptChoice_ = recentServers_->Choice(*server.value);
    StartAttempt(*window, QString::fromStdString(launch::BracketedHost(server.value->host)) +
                              QLatin1Char(':') + QString::number(control.Port()));
    // With a tunnel set through SetTunnel, the session runs over that stream instead of opening
    // its own connection.
    if (tunnel_) {
        control.ConnectOver(std::move(tunnel_));
    } else {
        control.Connect();
    }
}

// While an attempt runs, "C&ancel" stops it; otherwise it closes the dialog.
void TForm1::BitBtn2Click() {
    if (Connecting()) {
        StopConnecting();
        return;
    }
    close();
}

// Closed, the dialog ends the attempt it runs; the program goes on while a viewer window or
// the listening window is open (the dialog hides) and ends with the last.
void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the running attempt's window first hides it, so it does not count as visible in the
    // check below.
    StopConnecting();
    QDialog::closeEvent(event);
    std::vector<TViewer_F*> windows = ViewerWindows();
    if (listening_) {
        // A visible listening window keeps the program running, whatever the viewer windows do.
        if (listening_->isVisible()) {
            return;
        }
        // Windows of servers that connected to the listener count the same as the dialog's own.
        const std::vector<TViewer_F*> reverse = listening_->Windows();
        windows.insert(windows.end(), reverse.begin(), reverse.end());
    }
    // With no windows at all, none_of is true and the program quits.
    if (std::none_of(windows.begin(), windows.end(),
                     [](const TViewer_F* window) { return window->isVisible(); })) {
        QCoreApplication::quit();
    }
}

// Escape does not close the main window (it has no cancel button).
void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // An ignored Escape goes to the parent; QDialog's own handling would reject the dialog and
        // close it.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    // A right-click anywhere on the dialog shows the window menu at the pointer.
    ShowSystemMenu(event->globalPos());
}

} // namespace corvex::shell
