/*
 * Connects the remembered server list to the connection dialog. The host field gets a popup
 * completer over RecentServers::Addresses. Choosing a completion looks the server up again and
 * writes its saved choices into the host, port and user name fields and the options dialog. Choice
 * reads those widgets back into a ServerChoice. Remember stores that choice at the top of the
 * list, saves the list to QSettings and refreshes the completer's model, so the completions match
 * what was saved last.
 */
#include "shell/connection/RecentServerCompletion.h"

#include "shell/common/RadioGroup.h"
#include "shell/options/OptionMapping.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/SocksMapping.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStringListModel>

namespace corvex::shell {

// Parented to the host field, so it lives as long as that field; the list is read from the
// settings only once, here.
RecentServerCompletion::RecentServerCompletion(QLineEdit& host, QLineEdit& port,
                                               QLineEdit& userName, TOption_F& options)
    : QObject(&host), host_(host), port_(port), userName_(userName), options_(options),
      completer_(new QCompleter(this)) {
    QSettings settings;
    servers_ = RecentServers::Load(settings);
    completer_->setModel(new QStringListModel(servers_.Addresses(), completer_));
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    // Unsorted keeps the list's most-recent-first order in the popup.
    completer_->setModelSorting(QCompleter::UnsortedModel);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    host_.setCompleter(completer_);
    host_.installEventFilter(this);
    // Once the field has taken the chosen text, which the host alone then replaces.
    connect(
        completer_, qOverload<const QString&>(&QCompleter::activated), this,
        [this](const QString& chosen) { FillChosen(chosen); }, Qt::QueuedConnection);
}

bool RecentServerCompletion::eventFilter(QObject* watched, QEvent* event) {
    const bool down = event->type() == QEvent::KeyPress &&
                      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
                      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
    // Only a plain Down on the host field with the popup closed is taken; every other event goes
    // on to the field.
    if (watched != &host_ || !down || completer_->popup()->isVisible()) {
        return false;
    }
    // An empty prefix makes every remembered server a match, so the whole list opens.
    completer_->setCompletionPrefix(QString());
    completer_->complete();
    return true;
}

ServerChoice RecentServerCompletion::Choice(const launch::ServerAddress& server) const {
    ServerChoice choice;
    choice.host = QString::fromStdString(server.host);
    choice.port = server.port;
    choice.userName = userName_.text();
    // ItemIndex is negative when no encoding is selected; the choice then keeps its default
    // encoding.
    const int item = options_.rgEncoding()->ItemIndex();
    if (item >= 0) {
        choice.encoding = options_.rgEncoding()->Item(item)->text();
    }
    choice.eightBit = options_.chkBitColor()->isChecked();
    choice.viewOnly = options_.chkViewOnly()->isChecked();
    choice.fullScreen = options_.chkFullScreen()->isChecked();
    choice.stretch = options_.chkStretch()->isChecked();
    choice.shared = options_.chkShared()->isChecked();
    choice.proxy = ShownProxy();
    const int encryption = options_.rgEncryption()->ItemIndex();
    // The encryption item index is used directly as an index into EncryptionItems.
    if (encryption >= 0) {
        choice.encryption = EncryptionItems[static_cast<std::size_t>(encryption)];
    }
    return choice;
}

void RecentServerCompletion::Remember(const ServerChoice& choice) {
    servers_.Remember(choice);
    QSettings settings;
    servers_.Save(settings);
    // The model gets the new address list so the completer shows the saved order.
    static_cast<QStringListModel*>(completer_->model())->setStringList(servers_.Addresses());
}

void RecentServerCompletion::ShowLatest() {
    if (!servers_.Entries().empty()) {
        Fill(servers_.Entries().front());
    }
}

void RecentServerCompletion::FillChosen(const QString& address) {
    // A text that does not parse, or a server that is not in the list, leaves the fields as they
    // are.
    const auto server = launch::ParseServerAddress(address.toStdString());
    if (!server.value) {
        return;
    }
    const ServerChoice* found =
        servers_.Find(QString::fromStdString(server.value->host), server.value->port);
    if (found != nullptr) {
        Fill(*found); // a copy: the list may change while the dialogs react
    }
}

// The host field shows the host alone, so the port field is the one place of the port.
void RecentServerCompletion::Fill(ServerChoice choice) {
    host_.setText(QString::fromStdString(launch::BracketedHost(choice.host.toStdString())));
    port_.setText(QString::number(choice.port));
    userName_.setText(choice.userName);
    TRadioGroup& encoding = *options_.rgEncoding();
    // Selects the item whose caption equals the saved encoding; when none matches, the selection
    // stays unchanged.
    for (int i = 0; i < encoding.Count(); ++i) {
        if (encoding.Item(i)->text() == choice.encoding) {
            encoding.SetItemIndex(i);
        }
    }
    options_.chkBitColor()->setChecked(choice.eightBit);
    options_.chkViewOnly()->setChecked(choice.viewOnly);
    options_.chkFullScreen()->setChecked(choice.fullScreen);
    options_.chkStretch()->setChecked(choice.stretch);
    options_.chkShared()->setChecked(choice.shared);
    options_.rgEncryption()->SetItemIndex(ItemOf(EncryptionItems, choice.encryption));
    ShowProxy(choice.proxy);
}

void RecentServerCompletion::ShowProxy(const ProxyChoice& proxy) {
    const ProxyChoice shown = ShownProxy();
    // The enabled flag is not compared, so switching the proxy on or off alone keeps the typed
    // password.
    const bool sameProxy = proxy.level == shown.level && proxy.host == shown.host &&
                           proxy.port == shown.port && proxy.user == shown.user;
    if (!sameProxy) {
        options_.edSocksPassword()->clear();
    }
    options_.GroupBoxSocks()->setChecked(proxy.enabled);
    const int item = SocksItemOfLevel(proxy.level);
    // A level with no matching item leaves the version box as it is.
    if (item >= 0) {
        options_.cbSocksVersion()->setCurrentIndex(item);
    }
    options_.edSocksHost()->setText(proxy.host);
    options_.seSocksPort()->setValue(proxy.port);
    options_.edSocksUser()->setText(proxy.user);
}

ProxyChoice RecentServerCompletion::ShownProxy() const {
    ProxyChoice proxy;
    proxy.enabled = options_.GroupBoxSocks()->isChecked();
    proxy.level = SocksLevelOfItem(options_.cbSocksVersion()->currentIndex());
    // Trimmed, so a stray space does not count as a different proxy host in ShowProxy.
    proxy.host = options_.edSocksHost()->text().trimmed();
    proxy.port = options_.seSocksPort()->value();
    proxy.user = options_.edSocksUser()->text();
    return proxy;
}

} // namespace corvex::shell
