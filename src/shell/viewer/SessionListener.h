#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <string>

namespace corvex::shell {

class TViewer_F;
struct SessionFailure;
struct CertificateQuestion;

// What a viewer window tells the program that opened it. The window acts on its session's
// events itself (its size, caption, showing and closing); the listener keeps what is the
// program's: the status lines, the connection attempt, the messages over the program's
// dialog and the window menu.
class SessionListener {
public:
    virtual ~SessionListener() = default;

    virtual void AddStatus(const QString& text) = 0;
    // The session is up; the window shows itself next.
    virtual void SessionUp(TViewer_F& window) = 0;
    // The window is closing; its session ends with it.
    virtual void WindowClosing(TViewer_F& window) = 0;
    // A session has closed. By this side: its window is closing. By the server (with the
    // socket's error code then): the window stays and tells the user itself.
    virtual void SessionClosed(bool byServer, std::uint16_t error) = 0;
    // The window's first session could not be made (the connection failed, the password was
    // refused, the server closed the connection): the user is told, and the window either
    // tries again (SessionRecovery::Retry) or closes.
    virtual void AttemptFailed(TViewer_F& window, const SessionFailure& failure) = 0;
    // The window tries again to make its first session.
    virtual void AttemptRestarted(TViewer_F& window) = 0;
    // The server wants a password and none was given; the window closes.
    virtual void PasswordWanted() = 0;
    // The fingerprint of the certificate the user accepted for this server "this time only"
    // while the program runs; empty when none.
    virtual std::string CertificateAcceptedOnce(const QString& host, int port) const = 0;
    // The server's certificate is for the user to decide on; the window closes.
    virtual void CertificateQuestioned(const CertificateQuestion& question) = 0;
    // The window has become the active one, or has stopped being it.
    virtual void WindowActivated(TViewer_F& window, bool active) = 0;
    // The window menu, asked for at this global position.
    virtual void ShowSystemMenu(QPoint globalPos) = 0;
};

} // namespace corvex::shell
