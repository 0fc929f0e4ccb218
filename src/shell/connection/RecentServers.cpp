#include "shell/connection/RecentServers.h"

#include <QSettings>
#include <algorithm>

namespace corvex::shell {
namespace {

const QString ArrayName = QStringLiteral("RecentServers");

bool SameHost(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

ServerChoice ReadEntry(const QSettings& settings) {
    ServerChoice entry;
    entry.host = settings.value(QStringLiteral("host")).toString().trimmed();
    entry.port = settings.value(QStringLiteral("port"), entry.port).toInt();
    entry.encoding = settings.value(QStringLiteral("encoding")).toString();
    entry.eightBit = settings.value(QStringLiteral("eightBit"), false).toBool();
    entry.viewOnly = settings.value(QStringLiteral("viewOnly"), false).toBool();
    entry.fullScreen = settings.value(QStringLiteral("fullScreen"), false).toBool();
    entry.stretch = settings.value(QStringLiteral("stretch"), false).toBool();
    entry.shared = settings.value(QStringLiteral("shared"), false).toBool();
    ProxyChoice& proxy = entry.proxy;
    proxy.enabled = settings.value(QStringLiteral("socks"), false).toBool();
    proxy.level = settings.value(QStringLiteral("socksLevel"), proxy.level).toString();
    proxy.host = settings.value(QStringLiteral("socksHost")).toString();
    proxy.port = settings.value(QStringLiteral("socksPort"), proxy.port).toInt();
    proxy.user = settings.value(QStringLiteral("socksUser")).toString();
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
}

} // namespace

RecentServers RecentServers::Load(QSettings& settings) {
    RecentServers list;
    const int size = settings.beginReadArray(ArrayName);
    for (int i = 0; i < size && static_cast<int>(list.entries_.size()) < Capacity; ++i) {
        settings.setArrayIndex(i);
        ServerChoice entry = ReadEntry(settings);
        if (!entry.host.isEmpty() && list.Find(entry.host) == nullptr) {
            list.entries_.push_back(std::move(entry));
        }
    }
    settings.endArray();
    return list;
}

void RecentServers::Save(QSettings& settings) const {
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
    std::erase_if(entries_,
                  [&](const ServerChoice& entry) { return SameHost(entry.host, choice.host); });
    entries_.insert(entries_.begin(), std::move(choice));
    if (entries_.size() > static_cast<std::size_t>(Capacity)) {
        entries_.resize(Capacity);
    }
}

QStringList RecentServers::Hosts() const {
    QStringList hosts;
    for (const ServerChoice& entry : entries_) {
        hosts.append(entry.host);
    }
    return hosts;
}

const ServerChoice* RecentServers::Find(const QString& host) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const ServerChoice& e) {
        return SameHost(e.host, host.trimmed());
    });
    return found != entries_.end() ? &*found : nullptr;
}

} // namespace corvex::shell
