/*
 * Keeps the recent servers as a list of ServerChoice, newest first, with at most one entry per
 * host and port and at most Capacity entries. The list is stored as the settings array
 * RecentServers. Load reads the array through ReadEntry, skipping entries without a host or with a
 * bad port, and any later duplicate. Save rewrites the whole array through WriteEntry, and
 * Remember moves or adds a server to the front. Hosts compare without case, so a server typed with
 * other capitals is the same entry.
 */
#include "shell/connection/RecentServers.h"

#include "launch/EncryptionNames.h"
#include "launch/ServerAddress.h"

#include <QSettings>
#include <algorithm>
#include <optional>

namespace corvex::shell {
namespace {

const QString ArrayName = QStringLiteral("RecentServers");

bool SameServer(const ServerChoice& entry, const QString& host, int port) {
    // Only the looked-up host is trimmed, since stored hosts are trimmed by ReadEntry and
    // Remember; so "Host " and "host" on the same port match.
    return entry.port == port && entry.host.compare(host.trimmed(), Qt::CaseInsensitive) == 0;
}

// An entry whose port is not one is refused whole: any other port may be another server.
std::optional<ServerChoice> ReadEntry(const QSettings& settings) {
    ServerChoice entry;
    entry.host = settings.value(QStringLiteral("host")).toString().trimmed();
    // A missing port key falls back to ServerChoice's default port before parsing.
    const QString portText = settings.value(QStringLiteral("port"), entry.port).toString();
    const std::optional<int> port = launch::ParsePort(portText.toStdString());
    if (entry.host.isEmpty() || !port) {
        return std::nullopt;
    }
    entry.port = *port;
    entry.encoding = settings.value(QStringLiteral("encoding")).toString();
    entry.eightBit = settings.value(QStringLiteral("eightBit"), false).toBool();
    entry.viewOnly = settings.value(QStringLiteral("viewOnly"), false).toBool();
    entry.fullScreen = settings.value(QStringLiteral("fullScreen"), false).toBool();
    entry.stretch = settings.value(QStringLiteral("stretch"), false).toBool();
    entry.shared = settings.value(QStringLiteral("shared"), false).toBool();
    ProxyChoice& proxy = entry.proxy;
    proxy.enabled = settings.value(QStringLiteral("socks"), false).toBool();
    // Proxy level and port fall back to ProxyChoice's defaults when their keys are missing.
    proxy.level = settings.value(QStringLiteral("socksLevel"), proxy.level).toString();
    proxy.host = settings.value(QStringLiteral("socksHost")).toString();
    proxy.port = settings.value(QStringLiteral("socksPort"), proxy.port).toInt();
    proxy.user = settings.value(QStringLiteral("socksUser")).toString();
    // An entry from before the choice existed, or with a word that names none, prefers it.
    entry.encryption = launch::EncryptionFromName(
                           settings.value(QStringLiteral("encryption")).toString().toStdString())
                           .value_or(viewer::EncryptionPolicy::Prefer);
    entry.userName = settings.value(QStringLiteral("userName")).toString();
    return entry;
}

void WriteEntry(QSettings& settings, const ServerChoice& entry) {
    settings.setValue(QStringLiteral("host"), entry.host);
    settings.setValue(QStringLiteral("port"), entry.port);
    settings.setValue(QStringLiteral("encoding"), entry.encoding);
    settings.setValue(QStringLiteral("eightBit"), entry.eightBit);
    settings.setValue(QStringLiteral("viewOnly"), entry.viewOnly);
    settings.setValue(QStringLiteral("fullScreen"), entry.fullScreen);
    settings.setValue(QStringLiteral("stretch"), entry.stretch);
    settings.setValue(QStringLiteral("shared"), entry.shared);
    settings.setValue(QStringLiteral("socks"), entry.proxy.enabled);
    settings.setValue(QStringLiteral("socksLevel"), entry.proxy.level);
    settings.setValue(QStringLiteral("socksHost"), entry.proxy.host);
    settings.setValue(QStringLiteral("socksPort"), entry.proxy.port);
    settings.setValue(QStringLiteral("socksUser"), entry.proxy.user);
    const std::string_view encryption = launch::EncryptionName(entry.encryption);
    // Encryption is stored by name, which ReadEntry turns back into a policy with
    // EncryptionFromName.
    settings.setValue(
        QStringLiteral("encryption"),
        QString::fromLatin1(encryption.data(), static_cast<qsizetype>(encryption.size())));
    settings.setValue(QStringLiteral("userName"), entry.userName);
}

} // namespace

RecentServers RecentServers::Load(QSettings& settings) {
    RecentServers list;
    // At most MostRead rows are looked at, and reading stops once Capacity entries are kept,
    // however large the stored array is.
    const int size = std::min(settings.beginReadArray(ArrayName), MostRead);
    for (int i = 0; i < size && static_cast<int>(list.entries_.size()) < Capacity; ++i) {
        settings.setArrayIndex(i);
        std::optional<ServerChoice> entry = ReadEntry(settings);
        // For a duplicate, the earlier and more recent row is kept and the later one dropped.
        if (entry && list.Find(entry->host, entry->port) == nullptr) {
            list.entries_.push_back(std::move(*entry));
        }
    }
    settings.endArray();
    return list;
}

void RecentServers::Save(QSettings& settings) const {
    // The old array is removed first, so a shorter list leaves no stale rows past its end.
    settings.remove(ArrayName);
    settings.beginWriteArray(ArrayName, static_cast<int>(entries_.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        WriteEntry(settings, entries_[i]);
    }
    settings.endArray();
}

void RecentServers::Remember(ServerChoice choice) {
    choice.host = choice.host.trimmed();
    if (choice.host.isEmpty()) {
        return;
    }
    // An entry for the same server is removed before the new one goes to the front, so remembering
    // moves it rather than copying it. With entries A, B, C, remembering B gives B, A, C.
    std::erase_if(entries_, [&](const ServerChoice& entry) {
        return SameServer(entry, choice.host, choice.port);
    });
    entries_.insert(entries_.begin(), std::move(choice));
    // The oldest entries beyond Capacity are dropped.
    if (entries_.size() > static_cast<std::size_t>(Capacity)) {
        entries_.resize(Capacity);
    }
}

QStringList RecentServers::Addresses() const {
    QStringList addresses;
    for (const ServerChoice& entry : entries_) {
        addresses.append(QString::fromStdString(
            launch::FormatServerAddress({entry.host.toStdString(), entry.port})));
    }
    return addresses;
}

const ServerChoice* RecentServers::Find(const QString& host, int port) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const ServerChoice& e) {
        return SameServer(e, host, port);
    });
    // The pointer points into entries_ and is invalidated by the next Remember.
    return found != entries_.end() ? &*found : nullptr;
}

} // namespace corvex::shell
