#pragma once

#include "launch/ServerAddress.h"
#include "shell/connection/RecentServers.h"

#include <QObject>

class QCompleter;
class QLineEdit;

namespace corvex::shell {

class TOption_F;

// Offers the remembered servers (RecentServers, in the user's settings) as completions of
// the connection dialog's host field, as HOST::PORT, most recent first; the Down key opens the
// whole list. Choosing one fills the host, port and user name fields and the options dialog. A
// proxy password typed for another proxy is cleared then, so it never goes to a proxy it was not
// meant for.
class RecentServerCompletion final : public QObject {
public:
    RecentServerCompletion(QLineEdit& host, QLineEdit& port, QLineEdit& userName,
                           TOption_F& options);

    QCompleter* Completer() const { return completer_; }

    // The options the dialogs hold now for this server, passwords left out.
    ServerChoice Choice(const launch::ServerAddress& server) const;
    // Puts a server at the top of the remembered list, in the settings and the completions.
    void Remember(const ServerChoice& choice);
    // Fills the dialogs with the server used last, if any.
    void ShowLatest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillChosen(const QString& address);
    void Fill(ServerChoice choice);
    void ShowProxy(const ProxyChoice& proxy);
    ProxyChoice ShownProxy() const;

    QLineEdit& host_;
    QLineEdit& port_;
    QLineEdit& userName_;
    TOption_F& options_;
    QCompleter* completer_;
    RecentServers servers_;
};

} // namespace corvex::shell
