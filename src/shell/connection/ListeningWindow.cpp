/*
 * Runs the waiting side of reverse connections. ListenWith hands a listening ReverseListener to
 * this window, and the listener's OnServer callback makes a viewer window for each connecting
 * server through ServerConnected. Each such window is set up from the connection dialog's options
 * and credentials. It also gets a PendingLogOn child that holds the listener's ticket and closes
 * the window if the log-on outlasts logOnTimeout_. The windows report back through the
 * SessionListener overrides: SessionUp ends the pending log-on, failures and server closes go to
 * the status line, and window-menu events pass on to the form.
 */
#include "shell/connection/ListeningWindow.h"

#include "net/TUSocket.h"
#include "shell/common/ApplicationTitle.h"
#include "shell/common/CertificatePrompt.h"
#include "shell/common/FormStyle.h"
#include "shell/common/PasswordPrompt.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/connection/ConnectionFields.h"
#include "shell/viewer/SessionFailure.h"
#include "shell/viewer/SessionRecovery.h"
#include "shell/viewer/ViewerWindow.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace corvex::shell {
namespace {

// An IPv4 peer of a socket that listens on IPv6 too, as users know it: without the prefix.
QString PeerText(const std::string& address) {
    // For example, a text of "::ffff:" followed by a dotted IPv4 address loses those seven
    // characters; an IPv6 text without a dot comes back unchanged.
    const QString text = QString::fromStdString(address);
    const QLatin1String mapped("::ffff:");
    return text.startsWith(mapped) && text.contains(QLatin1Char('.')) ? text.mid(mapped.size())
                                                                      : text;
}

// A server's log-on under way in its window: it holds the listener's ticket and gives the
// log-on up once its time is over.
class PendingLogOn final : public QObject {
public:
    // Parented to the window, so it also goes when the window is destroyed; the ticket is held
    // exactly as long as this object lives.
    PendingLogOn(TViewer_F& window, viewer::ReverseListener::LogOnTicket ticket,
                 std::chrono::milliseconds timeout, std::function<void()> expired)
        : QObject(&window), ticket_(std::move(ticket)) {
        setObjectName(QLatin1String(Name));
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, std::move(expired));
        timer_.start(timeout);
    }
    // The one of the window, if its log-on is under way.
    static PendingLogOn* Of(const TViewer_F& window) {
        // Found by object name among direct children only; the cast relies on no other child of
        // the window using that name.
        return static_cast<PendingLogOn*>(
            window.findChild<QObject*>(QLatin1String(Name), Qt::FindDirectChildrenOnly));
    }
    // While the user answers a question of the server's.
    void Pause() { remaining_ = timer_.remainingTime(), timer_.stop(); }
    // QTimer::remainingTime gives -1 for a timer that was not running, so Resume then starts it at
    // 0 and the timeout fires at once.
    void Resume() { timer_.start(std::max(remaining_, 0)); }

private:
    static constexpr char Name[] = "pendingLogOn";
    viewer::ReverseListener::LogOnTicket ticket_;
    QTimer timer_;
    int remaining_ = 0;
};

QString Server(viewer::TCorvexVNCViewer& control) {
    return ServerText(QString::fromStdString(control.Server()), control.Port());
}

} // namespace

ListeningWindow::ListeningWindow(TForm1& form, SessionListener& formEvents)
    : form_(form), formEvents_(formEvents), portLine_(new QLabel(this)),
      statusLine_(new QLabel(this)),
      stopButton_(new QPushButton(QStringLiteral("&Stop Listening"), this)),
      logOnTimeout_(TForm1::DefaultConnectTimeout) {
    setWindowTitle(QStringLiteral("Listening - ") + QLatin1String(ApplicationTitle));
    SetFormFont(*this, "Arial", 12);
    statusLine_->setMinimumWidth(300);
    statusLine_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    // The window takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(portLine_);
    layout->addWidget(statusLine_);
    layout->addWidget(stopButton_, 0, Qt::AlignRight);
    // Stopping goes through close, so closeEvent does the actual stop.
    connect(stopButton_, &QPushButton::clicked, this, [this] { close(); });
}

// The windows report here: they go first.
ListeningWindow::~ListeningWindow() {
    // Windows() skips windows already destroyed, so only live ones are deleted.
    for (TViewer_F* window : Windows()) {
        delete window;
    }
}

void ListeningWindow::ListenWith(std::unique_ptr<viewer::ReverseListener> listener) {
    // Any previous listener is destroyed here. port_ is kept after the listener stops, so a later
    // listening can reuse it.
    listener_ = std::move(listener);
    port_ = listener_->Port();
    // The callbacks capture this; the listener is owned by this window, so they cannot outlive it.
    listener_->OnServer = [this](viewer::AcceptedSocket connection,
                                 viewer::ReverseListener::LogOnTicket ticket) {
        ServerConnected(std::move(connection), std::move(ticket));
    };
    listener_->OnStatus = [this](const std::string& text) {
        AddStatus(QString::fromStdString(text));
    };
    portLine_->setText(QStringLiteral("Listening on port %1").arg(port_));
    statusLine_->setText(QStringLiteral("Waiting for servers to connect"));
    show();
    raise();
}

std::vector<TViewer_F*> ListeningWindow::Windows() const {
    std::vector<TViewer_F*> alive;
    for (const QPointer<TViewer_F>& window : windows_) {
        if (window) {
            alive.push_back(window);
        }
    }
    return alive;
}

void ListeningWindow::AddStatus(const QString& text) {
    statusLine_->setText(text);
}

// Closed, it listens no more; the sessions go on. With nothing else on the screen the
// program ends.
void ListeningWindow::closeEvent(QCloseEvent* event) {
    if (listener_) {
        // The listener object is kept but stopped, so Listening() turns false while Port() still
        // reports the port.
        listener_->Stop();
    }
    event->accept();
    const std::vector<TViewer_F*> windows = Windows();
    // The program quits only when the dialog and every server window are all hidden.
    if (!form_.isVisible() &&
        std::none_of(windows.begin(), windows.end(),
                     [](const TViewer_F* window) { return window->isVisible(); })) {
        QCoreApplication::quit();
    }
}

void ListeningWindow::ServerConnected(viewer::AcceptedSocket connection,
                                      viewer::ReverseListener::LogOnTicket ticket) {
    // Drops the entries of windows already destroyed, so the list does not grow with past
    // sessions.
    std::erase_if(windows_, [](const QPointer<TViewer_F>& gone) { return gone.isNull(); });
    auto* window = new TViewer_F(*this);
    windows_.emplace_back(window);
    // The server made this connection, so the window must not try to redial it.
    window->Recovery().SetReconnectable(false);
    viewer::TCorvexVNCViewer& control = window->Viewer();
    form_.ApplyOptions(control);
    control.SetUserName(form_.edUserName()->text().toStdString());
    control.SetPassword(form_.Edit3()->text().toStdString());
    control.OnPasswordNeeded = [this, window](viewer::TCorvexVNCViewer& sender) {
        AskPassword(*window, sender);
    };
    // Owned by the window, so the pointer is not kept. For a timeout of 15000 ms, the status reads
    // 15 s.
    new PendingLogOn(*window, std::move(ticket), logOnTimeout_, [this, window] {
        AddStatus(QStringLiteral("Gave up on the log-on of %1: it took more than %2 s")
                      .arg(Server(window->Viewer()))
                      .arg(static_cast<double>(logOnTimeout_.count()) / 1000.0));
        window->close();
    });
    // When the accepted socket is not connected, the method ends here, with the server and port
    // left unset.
    control.ConnectAccepted(std::move(connection));
    if (!control.SocketConnected()) {
        return;
    }
    net::TUSocket& socket = control.Socket();
    control.SetServer(PeerText(socket.PeerAddr()).toStdString());
    // The peer port arrives as text; QString::toInt gives 0 if it is not a number.
    control.SetPort(QString::fromStdString(socket.PeerPort()).toInt());
    AddStatus(QStringLiteral("%1 connected").arg(Server(control)));
}

void ListeningWindow::AskPassword(TViewer_F& window, viewer::TCorvexVNCViewer& control) {
    auto* pending = PendingLogOn::Of(window);
    // The prompt is modal, so the log-on clock is stopped while the user types.
    if (pending != nullptr) {
        pending->Pause();
    }
    const std::unique_ptr<QInputDialog> prompt = PasswordPrompt(nullptr, Server(control));
    // A cancelled or empty answer ends the connection rather than sending no password.
    if (prompt->exec() == QDialog::Accepted && !prompt->textValue().isEmpty()) {
        control.SetPassword(prompt->textValue().toStdString());
    } else {
        control.Disconnect();
    }
    if (pending != nullptr) {
        pending->Resume();
    }
}

void ListeningWindow::SessionUp(TViewer_F& window) {
    // Deleting the pending log-on stops its timer and releases its ticket; when none is left, Of
    // returns null and the delete does nothing.
    delete PendingLogOn::Of(window);
}

// Once nothing listens any more, the dialog comes back after a session, as after one it
// started: the program does not go on unseen.
void ListeningWindow::WindowClosing(TViewer_F&) {
    if (!isVisible()) {
        form_.show();
    }
}

void ListeningWindow::SessionClosed(bool byServer, std::uint16_t error) {
    if (byServer) {
        AddStatus(ServerClosedText(error));
    }
}

// The user was told here; the window goes once the control's event is over.
void ListeningWindow::AttemptFailed(TViewer_F& window, const SessionFailure& failure) {
    AddStatus(failure.text);
    // The window is the context object, so the queued close is dropped if the window is already
    // gone.
    QTimer::singleShot(0, &window, [window = &window] { window->close(); });
}

void ListeningWindow::CertificateQuestioned(const CertificateQuestion& question) {
    // The question is not put to the user; only the status line reports the refusal and its
    // reason.
    AddStatus(QStringLiteral("%1 was refused: its certificate %2")
                  .arg(ServerText(question.host, question.port),
                       question.Changed() ? QStringLiteral("is not the one trusted before")
                                          : QStringLiteral("cannot be verified")));
}

void ListeningWindow::WindowActivated(TViewer_F& window, bool active) {
    // Activation passes on to the form, whose menu acts on the active viewer window.
    formEvents_.WindowActivated(window, active);
}

void ListeningWindow::ShowSystemMenu(QPoint globalPos) {
    formEvents_.ShowSystemMenu(globalPos);
}

} // namespace corvex::shell
