#pragma once

#include "viewer/SessionSecurity.h"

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

// A server as it was connected to: host, port, the user name and the options chosen for it.
// No password is part of it.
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
    viewer::EncryptionPolicy encryption = viewer::EncryptionPolicy::Prefer;
    QString userName;

    bool operator==(const ServerChoice&) const = default;
};

// The servers most recently connected to, most recent first, one entry per host and port
// (hosts compared without regard to case), never more than Capacity. Kept in the user's
// settings.
class RecentServers {
public:
    static constexpr int Capacity = 10;
    // However many entries the settings claim, no more are read: blank, refused or repeated
    // entries of a file edited by hand may come before the ones kept.
    static constexpr int MostRead = 10 * Capacity;

    // Reads the list from settings; entries without a host or with a port that is not one
    // (1 to 65535) are skipped, and only the first Capacity are kept.
    static RecentServers Load(QSettings& settings);
    // Replaces the list in settings with this one.
    void Save(QSettings& settings) const;

    // Puts a server at the top, in place of an entry for the same host and port; the oldest
    // entry goes beyond Capacity. A choice without a host is ignored.
    void Remember(ServerChoice choice);

    const std::vector<ServerChoice>& Entries() const { return entries_; }
    // Each entry as HOST::PORT (an IPv6 host in brackets), in the list's order.
    QStringList Addresses() const;
    // The entry for this host and port, or null.
    const ServerChoice* Find(const QString& host, int port) const;

private:
    std::vector<ServerChoice> entries_;
};

} // namespace corvex::shell
