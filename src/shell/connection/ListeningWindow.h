#pragma once

#include "shell/viewer/SessionListener.h"
#include "viewer/ReverseListener.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace corvex::viewer {
class TCorvexVNCViewer;
}

namespace corvex::shell {

class TForm1;
class TViewer_F;

// While the viewer waits for servers to connect to it: says on which port, shows the last
// thing that happened, and stops listening when it is closed ("&Stop Listening"). Each server
// that connects gets a viewer window of its own, with the connection dialog's options,
// password and user name; the window tells this one what is the program's. A log-on that
// is not done within the connect timeout is given up, so that a connection that never
// speaks does not keep its place among those the listener lets log on at once.
class ListeningWindow final : public QWidget, private SessionListener {
public:
    // The form's own part of what viewer windows tell (the window menu) goes to formEvents.
    ListeningWindow(TForm1& form, SessionListener& formEvents);
    ~ListeningWindow() override;

    // Waits for servers with this listener, which listens already, and shows the window.
    void ListenWith(std::unique_ptr<viewer::ReverseListener> listener);
    bool Listening() const { return listener_ && listener_->Listening(); }
    // The port of the last listening, 0 before the first.
    int Port() const { return port_; }
    QLabel* PortLine() const { return portLine_; }
    QLabel* StatusLine() const { return statusLine_; }
    QPushButton* StopButton() const { return stopButton_; }
    // The windows of the servers that connected, oldest first, while they are open.
    std::vector<TViewer_F*> Windows() const;

    // How long a server has to log on.
    std::chrono::milliseconds LogOnTimeout() const { return logOnTimeout_; }
    void SetLogOnTimeout(std::chrono::milliseconds timeout) { logOnTimeout_ = timeout; }

    void AddStatus(const QString& text) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ServerConnected(viewer::AcceptedSocket connection,
                         viewer::ReverseListener::LogOnTicket ticket);
    // The server's password question is answered in place: a server that connected cannot
    // be connected to again.
    void AskPassword(TViewer_F& window, viewer::TCorvexVNCViewer& control);

    void SessionUp(TViewer_F& window) override;
    void WindowClosing(TViewer_F& window) override;
    void SessionClosed(bool byServer, std::uint16_t error) override;
    void AttemptFailed(TViewer_F& window, const SessionFailure& failure) override;
    void AttemptRestarted(TViewer_F&) override {}
    void PasswordWanted() override {}
    std::string CertificateAcceptedOnce(const QString&, int) const override { return {}; }
    void CertificateQuestioned(const CertificateQuestion& question) override;
    void WindowActivated(TViewer_F& window, bool active) override;
    void ShowSystemMenu(QPoint globalPos) override;

    TForm1& form_;
    SessionListener& formEvents_;
    std::unique_ptr<viewer::ReverseListener> listener_;
    int port_ = 0;
    QLabel* portLine_;
    QLabel* statusLine_;
    QPushButton* stopButton_;
    std::vector<QPointer<TViewer_F>> windows_;
    std::chrono::milliseconds logOnTimeout_;
};

} // namespace corvex::shell
