#include "shell/connection/ConnectionDialog.h"

#include "shell/common/ApplicationTitle.h"
#include "shell/common/FormStyle.h"
#include "shell/common/MessageBox.h"
#include "shell/connection/ConnectionFields.h"
#include "shell/options/OptionsDialog.h"
#include "shell/viewer/ViewerWindow.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace corvex::shell {
namespace {

constexpr int StatusLineHeight = 15;

QLabel* Label(const char* caption, QWidget* parent, const QRect& bounds) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setGeometry(bounds);
    return label;
}

QLineEdit* Edit(const QString& text, QWidget* parent, const QRect& bounds) {
    auto* edit = new QLineEdit(text, parent);
    edit->setGeometry(bounds);
    return edit;
}

QPushButton* Button(const char* caption, QWidget* parent, const QRect& bounds) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setGeometry(bounds);
    return button;
}

} // namespace

TForm1::TForm1(TOption_F& options) : options_(options) {
    setWindowTitle(QLatin1String(ApplicationTitle));
    SetFormFont(*this, "Arial", 12);
    setFixedSize(322, 216);

    label1_ = Label("Host Addr:", this, {16, 8, 57, 15});
    edit1_ = Edit(QString(), this, {78, 7, 121, 23});
    label2_ = Label("Host Port:", this, {16, 40, 54, 15});
    edit2_ = Edit(QStringLiteral("5900"), this, {78, 39, 121, 23});
    label3_ = Label("Password:", this, {16, 72, 59, 15});
    edit3_ = Edit(QString(), this, {78, 71, 121, 23});
    edit3_->setEchoMode(QLineEdit::Password);
    edit3_->setStyleSheet(QStringLiteral("lineedit-password-character: 35")); // '#'
    bitBtn1_ = Button("&Connect", this, {218, 6, 75, 25});
    bitBtn1_->setDefault(true);
    listBox1_ = new QListWidget(this);
    listBox1_->setGeometry(16, 105, 287, 89);
    bitBtn2_ = Button("C&ancel", this, {218, 38, 75, 25});
    bitBtn3_ = Button("&Options", this, {218, 70, 75, 25});

    setTabOrder(edit1_, edit2_);
    setTabOrder(edit2_, edit3_);
    setTabOrder(edit3_, bitBtn1_);
    setTabOrder(bitBtn1_, listBox1_);
    setTabOrder(listBox1_, bitBtn2_);
    setTabOrder(bitBtn2_, bitBtn3_);

    connect(bitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(bitBtn2_, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(bitBtn3_, &QPushButton::clicked, this, [this] { BitBtn3Click(); });

    CreateMenu();
    FormCreate();
}

TForm1::~TForm1() {
    // The windows go first, and none of their controls may report to this dialog while
    // it is being taken apart.
    for (TViewer_F* window : ViewerWindows()) {
        viewer::TCorvexVNCViewer& control = window->Viewer();
        control.OnStatus = nullptr;
        control.OnConnectError = nullptr;
        control.OnAuthFail = nullptr;
        control.OnFrameSize = nullptr;
        control.OnHostName = nullptr;
        control.OnConnected = nullptr;
        control.OnConnectClose = nullptr;
        delete window;
    }
}

TViewer_F* TForm1::ViewerWindow() const {
    return viewerWindow_;
}

std::vector<TViewer_F*> TForm1::ViewerWindows() const {
    std::vector<TViewer_F*> alive;
    for (const QPointer<TViewer_F>& window : windows_) {
        if (window) {
            alive.push_back(window);
        }
    }
    return alive;
}

void TForm1::AddStatus(const QString& text) {
    auto* line = new QListWidgetItem(text, listBox1_);
    line->setSizeHint(QSize(line->sizeHint().width(), StatusLineHeight));
    listBox1_->setCurrentRow(listBox1_->count() - 1);
}

void TForm1::BitBtn1Click() {
    if (edit1_->text().trimmed().isEmpty()) {
        ShowMessage({this, QCoreApplication::applicationName(),
                     QStringLiteral("Host addr can't been blank!"), MessageIcon::None});
        return;
    }
    listBox1_->clear();

    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [](const QPointer<TViewer_F>& gone) { return gone.isNull(); }),
                   windows_.end());
    auto* window = new TViewer_F();
    windows_.emplace_back(window);
    viewerWindow_ = window;
    WireEvents(*window);

    viewer::TCorvexVNCViewer& control = window->Viewer();
    control.SetServer(edit1_->text().toStdString());
    control.SetPort(PortFromText(edit2_->text()));
    control.SetPassword(edit3_->text().toStdString());
    ApplyOptions(control);
    window->SetFullScreen(options_.chkFullScreen()->isChecked());
    control.Connect();
}

void TForm1::BitBtn2Click() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    QCoreApplication::quit();
}

// Escape does not close the main window (it has no cancel button).
void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    ShowSystemMenu(event->globalPos());
}

} // namespace corvex::shell
