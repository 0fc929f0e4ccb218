/*
 * Connects the options dialog's SOCKS box to a socket's proxy settings. The combo box item and the
 * level string are mapped through one table indexed by SocksGroup::VersionItem, so the table's
 * order must follow that enum. ApplySocksFrom reads the box into a socket before a connection, and
 * SetSocksDialog writes a command-line proxy into the box.
 */
#include "shell/options/SocksMapping.h"

#include "launch/ProxySettings.h"
#include "net/socks/SocksUSocket.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/SocksGroup.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <array>

namespace corvex::shell {
namespace {

// By SocksGroup::VersionItem.
constexpr std::array<const char*, 3> Levels{"5", "4A", "4"};

} // namespace

// An item outside the table, such as the -1 of a combo box with nothing selected, gives an empty
// string, which ApplySocksFrom takes as no proxy.
QString SocksLevelOfItem(int item) {
    return item >= 0 && item < static_cast<int>(Levels.size())
               ? QString::fromLatin1(Levels[static_cast<std::size_t>(item)])
               : QString();
}

// The comparison is exact and case-sensitive, so "4a" matches nothing and gives -1.
int SocksItemOfLevel(const QString& level) {
    for (std::size_t i = 0; i < Levels.size(); ++i) {
        if (level == QLatin1String(Levels[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ApplySocksFrom(const TOption_F& dialog, net::TCustomSocksUSocket& socket) {
    const QString host = dialog.edSocksHost()->text().trimmed();
    const QString level = SocksLevelOfItem(dialog.cbSocksVersion()->currentIndex());
    // Every proxy field and the authentication are reset together, so nothing from an earlier
    // proxy is left on the socket when it connects directly.
    if (!dialog.GroupBoxSocks()->isChecked() || host.isEmpty() || level.isEmpty()) {
        socket.SetSocksServer({});
        socket.SetSocksUsercode({});
        socket.SetSocksPassword({});
        socket.SetSocksAuthentication(net::socksNoAuthentication);
        return;
    }
    // The test is on the combo item, not the level string; for 4 and 4A the password is sent empty
    // whatever the field holds.
    const bool socks5 = dialog.cbSocksVersion()->currentIndex() == SocksGroup::Socks5;
    launch::ApplyProxy(socket, {.level = level.toStdString(),
                                .host = host.toStdString(),
                                .port = dialog.seSocksPort()->value(),
                                .user = dialog.edSocksUser()->text().toStdString(),
                                .password = socks5 ? dialog.edSocksPassword()->text().toStdString()
                                                   : std::string()});
}

void SetSocksDialog(TOption_F& dialog, const launch::ProxySettings& proxy) {
    dialog.GroupBoxSocks()->setChecked(true);
    // An unknown level gives -1, and setCurrentIndex(-1) leaves the combo box with no item
    // selected.
    dialog.cbSocksVersion()->setCurrentIndex(SocksItemOfLevel(QString::fromStdString(proxy.level)));
    dialog.edSocksHost()->setText(QString::fromStdString(proxy.host));
    dialog.seSocksPort()->setValue(proxy.port);
    dialog.edSocksUser()->setText(QString::fromStdString(proxy.user));
    dialog.edSocksPassword()->setText(QString::fromStdString(proxy.password));
}

} // namespace corvex::shell
