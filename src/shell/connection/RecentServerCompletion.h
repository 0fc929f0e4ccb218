#pragma once

#include "shell/connection/RecentServers.h"

#include <QObject>

class QCompleter;
class QLineEdit;

namespace corvex::shell {

class TOption_F;

// Offers the remembered servers (RecentServers, in the user's settings) as completions of
// the connection dialog's host field, most recent first; choosing one fills the port field
// and the options dialog. A proxy password typed for another proxy is cleared then, so it
// never goes to a proxy it was not meant for.
class RecentServerCompletion final : public QObject {
public:
    RecentServerCompletion(QLineEdit& host, QLineEdit& port, TOption_F& options);

    QCompleter* Completer() const { return completer_; }

    // What the dialogs hold now, passwords left out.
    ServerChoice Choice() const;
    // Puts a server at the top of the remembered list, in the settings and the completions.
    void Remember(const ServerChoice& choice);

private:
    void Fill(const QString& host);
    void ShowProxy(const ProxyChoice& proxy);
    ProxyChoice ShownProxy() const;

    QLineEdit& host_;
    QLineEdit& port_;
    TOption_F& options_;
    QCompleter* completer_;
    RecentServers servers_;
};

} // namespace corvex::shell
