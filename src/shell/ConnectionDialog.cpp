/*
 * Builds the main dialog with fixed pixel geometry and starts a new viewer window on each Connect
 * click: it wires the window's control events to this dialog, fills the control from the host,
 * port and password fields and the options dialog, then calls Connect. Windows are tracked through
 * QPointer, so a window deleted elsewhere reads as null and is skipped by ViewerWindows or pruned
 * on the next Connect. The destructor detaches every control's handlers before deleting the
 * windows. Closing the dialog by any route quits the application.
 */
#include "shell/ConnectionDialog.h"

#include "shell/ApplicationTitle.h"
#include "shell/ConnectionFields.h"
#include "shell/FormStyle.h"
#include "shell/MessageBox.h"
#include "shell/OptionsDialog.h"
#include "shell/ViewerWindow.h"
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

// Height in pixels given to each row that AddStatus appends to the status list.
constexpr int StatusLineHeight = 15;

// Each helper creates the widget with a parent, so the dialog deletes it along with itself.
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

    Label1 = Label("Host Addr:", this, {16, 8, 57, 15});
    Edit1 = Edit(QString(), this, {78, 7, 121, 23});
    Label2 = Label("Host Port:", this, {16, 40, 54, 15});
    Edit2 = Edit(QStringLiteral("5900"), this, {78, 39, 121, 23});
    Label3 = Label("Password:", this, {16, 72, 59, 15});
    Edit3 = Edit(QString(), this, {78, 71, 121, 23});
    Edit3->setEchoMode(QLineEdit::Password);
    Edit3->setStyleSheet(QStringLiteral("lineedit-password-character: 35")); // '#'
    BitBtn1 = Button("&Connect", this, {218, 6, 75, 25});
    BitBtn1->setDefault(true);
    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(16, 105, 287, 89);
    BitBtn2 = Button("C&ancel", this, {218, 38, 75, 25});
    BitBtn3 = Button("&Options", this, {218, 70, 75, 25});

    // Chained pairs give the order host, port, password, Connect, status list, Cancel, Options.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, BitBtn1);
    setTabOrder(BitBtn1, ListBox1);
    setTabOrder(ListBox1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);

    // The dialog is the context object, so these connections end when the dialog is destroyed.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });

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
    // Kept in creation order by BitBtn1Click's emplace_back, so the result runs oldest first.
    for (const QPointer<TViewer_F>& window : windows_) {
        if (window) {
            alive.push_back(window);
        }
    }
    return alive;
}

void TForm1::AddStatus(const QString& text) {
    auto* line = new QListWidgetItem(text, ListBox1);
    line->setSizeHint(QSize(line->sizeHint().width(), StatusLineHeight));
    // Selecting the last row scrolls the list to the newest line.
    ListBox1->setCurrentRow(ListBox1->count() - 1);
}

void TForm1::BitBtn1Click() {
    // Trimmed first, so a host of only spaces is refused as blank.
    if (Edit1->text().trimmed().isEmpty()) {
        ShowMessage({this, QCoreApplication::applicationName(),
                     QStringLiteral("Host addr can't been blank!"), MessageIcon::None});
        return;
    }
    // Cleared so the status list shows only this attempt's lines.
    ListBox1->clear();

    // Windows already gone are pruned before adding, so windows_ does not grow with every window
    // ever closed.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [](const QPointer<TViewer_F>& gone) { return gone.isNull(); }),
                   windows_.end());
    auto* window = new TViewer_F();
    windows_.emplace_back(window);
    // Earlier windows keep running; only this pointer moves to the newest one.
    viewerWindow_ = window;
    // Wired before Connect, so the control's first status and error events already reach this
    // dialog.
    WireEvents(*window);

    viewer::TCorvexVNCViewer& control = window->Viewer();
    control.SetServer(Edit1->text().toStdString());
    control.SetPort(PortFromText(Edit2->text()));
    control.SetPassword(Edit3->text().toStdString());
    ApplyOptions(control);
    window->SetFullScreen(options_.chkFullScreen->isChecked());
    control.Connect();
}

void TForm1::BitBtn2Click() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // Quits the whole application, viewer windows included; Cancel ends up here too through
    // close().
    QCoreApplication::quit();
}

// Escape does not close the main window (it has no cancel button).
void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Not passed on to QDialog, whose handler would reject the dialog on Escape.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    // A right-click anywhere on the dialog opens the window menu at the cursor.
    ShowSystemMenu(event->globalPos());
}

} // namespace corvex::shell
