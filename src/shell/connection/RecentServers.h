#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QSettings;

namespace corvex::shell {

// The proxy part of a remembered connection; its password is never part of it.
struct ProxyChoice {
    bool enabled = false;
    QString level = QStringLiteral("5"); // "5", "4A" or "4"
    QString host;
    int port = 1080;
    QString user;

    bool operator==(const ProxyChoice&) const = default;
};

// A server as it was connected to: host, port and the options chosen for it. No password
// is part of it.
struct ServerChoice {
    QString host;
    int port = 5900;
    QString encoding; // the caption of the encoding item, "Hextile" for example
    bool eightBit = false;
    bool viewOnly = false;
    bool fullScreen = false;
    bool stretch = false;
    bool shared = false;
    ProxyChoice proxy;

    bool operator==(const ServerChoice&) const = default;
};

// The servers most recently connected to, most recent first, one entry per host (compared
// without regard to case), never more than Capacity. Kept in the user's settings.
class RecentServers {
public:
    static constexpr int Capacity = 10;

    // Reads the list from settings; entries without a host are skipped, and only the first
    // Capacity are kept.
    static RecentServers Load(QSettings& settings);
    // Replaces the list in settings with this one.
    void Save(QSettings& settings) const;

    // Puts a server at the top, in place of an entry for the same host; the oldest entry
    // goes beyond Capacity. A choice without a host is ignored.
    void Remember(ServerChoice choice);

    const std::vector<ServerChoice>& Entries() const { return entries_; }
    // The hosts, in the list's order.
    QStringList Hosts() const;
    // The entry for this host, or null.
    const ServerChoice* Find(const QString& host) const;

private:
    std::vector<ServerChoice> entries_;
};

} // namespace corvex::shell
