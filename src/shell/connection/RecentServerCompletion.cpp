#include "shell/connection/RecentServerCompletion.h"

#include "shell/common/RadioGroup.h"
#include "shell/connection/ConnectionFields.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/SocksMapping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStringListModel>

namespace corvex::shell {

RecentServerCompletion::RecentServerCompletion(QLineEdit& host, QLineEdit& port, TOption_F& options)
    : QObject(&host), host_(host), port_(port), options_(options),
      completer_(new QCompleter(this)) {
    QSettings settings;
    servers_ = RecentServers::Load(settings);
    completer_->setModel(new QStringListModel(servers_.Hosts(), completer_));
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setModelSorting(QCompleter::UnsortedModel);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    host_.setCompleter(completer_);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& chosen) { Fill(chosen); });
}

ServerChoice RecentServerCompletion::Choice() const {
    ServerChoice choice;
    choice.host = host_.text().trimmed();
    choice.port = PortFromText(port_.text());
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
    return choice;
}

void RecentServerCompletion::Remember(const ServerChoice& choice) {
    servers_.Remember(choice);
    QSettings settings;
    servers_.Save(settings);
    static_cast<QStringListModel*>(completer_->model())->setStringList(servers_.Hosts());
}

void RecentServerCompletion::Fill(const QString& host) {
    const ServerChoice* found = servers_.Find(host);
    if (found == nullptr) {
        return;
    }
    const ServerChoice choice = *found; // the list may change while the dialogs react
    port_.setText(QString::number(choice.port));
    TRadioGroup& encoding = *options_.rgEncoding();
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
    ShowProxy(choice.proxy);
}

void RecentServerCompletion::ShowProxy(const ProxyChoice& proxy) {
    const ProxyChoice shown = ShownProxy();
    const bool sameProxy = proxy.level == shown.level && proxy.host == shown.host &&
                           proxy.port == shown.port && proxy.user == shown.user;
    if (!sameProxy) {
        options_.edSocksPassword()->clear();
    }
    options_.GroupBoxSocks()->setChecked(proxy.enabled);
    const int item = SocksItemOfLevel(proxy.level);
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
    proxy.host = options_.edSocksHost()->text().trimmed();
    proxy.port = options_.seSocksPort()->value();
    proxy.user = options_.edSocksUser()->text();
    return proxy;
}

} // namespace corvex::shell
