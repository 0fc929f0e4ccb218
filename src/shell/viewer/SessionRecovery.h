#pragma once

#include "shell/viewer/ReconnectBackoff.h"
#include "shell/viewer/SessionFailure.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>

namespace corvex::shell {

class SessionEndedBanner;
class SessionListener;
class TViewer_F;

// What a viewer window does when its session could not be made or has ended without the user
// asking. Before the first session is up the program's dialog tells the user (and may try
// again); once a session has been up, the window stays and says so over the last picture,
// offering to log on again with the session's own settings: host, port, options and the
// password, which stays in the control's memory for this run. Set to reconnect by itself, it
// tries again after waits that grow (ReconnectBackoff) until the user cancels.
class SessionRecovery final : public QObject {
public:
    // Starts the wait before an automatic attempt; Retry() is to be called when it is over.
    using RetryClock = std::function<void(std::chrono::seconds wait)>;

    SessionRecovery(TViewer_F& window, SessionListener& listener);

    bool Automatic() const { return automatic_; }
    void SetAutomatic(bool on) { automatic_ = on; }
    // Off for a session the server made by connecting to this side: nothing can connect to
    // it again, so its window closes when the server ends it.
    bool Reconnectable() const { return reconnectable_; }
    void SetReconnectable(bool on) { reconnectable_ = on; }
    // A timer by default; tests count the waits and end them themselves.
    void SetRetryClock(RetryClock clock) { clock_ = std::move(clock); }

    // The session's events, from the window. Connected returns whether the session is up
    // again after an earlier one; Closed whether the close was taken care of here. A reason
    // the server gave for refusing the log-on (empty: none) is what the user is told.
    bool Connected();
    bool Closed(bool byServer, std::uint16_t error, const QString& serverReason);
    void Failed(SessionFailure failure);
    // The window is closing at the user's request.
    void WindowClosing();

    // "Reconnect", "Try again" or the end of a wait: logs on again with the same settings,
    // asking for the password first when it was refused.
    void Retry();
    // Stops the attempt or the wait running, and the automatic attempts after it.
    void Cancel();

    // Whether a session was up once in this window.
    bool EverUp() const { return everUp_; }
    SessionEndedBanner& Banner() const { return *banner_; }
    // Automatic attempts since the session was last up.
    int AutomaticAttempts() const { return backoff_.Attempts(); }

private:
    enum class Phase : std::uint8_t { Connecting, Up, Ended };

    QString Server() const;
    void ScheduleRetry();
    void ShowEnded(const QString& text);
    bool AskPassword();

    TViewer_F& window_;
    SessionListener& listener_;
    SessionEndedBanner* banner_;
    Phase phase_ = Phase::Connecting;
    bool everUp_ = false;
    bool automatic_ = false;
    bool reconnectable_ = true;
    bool cancelled_ = false; // the user stopped the automatic attempts
    bool closing_ = false;
    SessionFailure failure_;
    ReconnectBackoff backoff_;
    QTimer retryTimer_;
    RetryClock clock_;
};

} // namespace corvex::shell
