/*
 * Builds the connection dialog's command menu from one table, PopupMenuItems, and mirrors it as a
 * window menu whose entries carry identifiers that count up from FirstCommand. CreateMenu turns
 * each table row into an action of popupMenu1_. FormCreate then copies those actions, in the same
 * order, into systemMenu_. ApplicationEvents1Message maps an identifier back to a popup action by
 * its position and triggers it. ShowSystemMenu hides the entries that need a session when no
 * viewer window is active, and ticks the checkable ones from that window's state. The handlers act
 * on activeWindow_, and most do nothing when it is null.
 */
#include "launch/ViewerArguments.h"
#include "shell/common/MessageBox.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/connection/ConnectionInfo.h"
#include "shell/connection/ListeningWindow.h"
#include "shell/viewer/ViewerWindow.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/ReverseListener.h"

#include <QAction>
#include <QCoreApplication>
#include <iterator>

namespace corvex::shell {
namespace {

// Menu identifiers are the item index plus this.
constexpr std::uint32_t FirstCommand = 10;

// One row of the menu: its position in PopupMenuItems is also its position in both menus, and so
// it fixes the row's identifier.
struct MenuItem {
    const char* name;
    const char* caption; // "-" is a separator
    // Null marks a separator, and CreateMenu connects no handler to it.
    void (TForm1::*handler)();
    bool onDialog; // offered on the connection dialog too, where no session is active
    // For an entry shown ticked or not: whether the active viewer window has it on.
    bool (*ticked)(TViewer_F& window) = nullptr;
};

// Tick state for "&Stretch", read straight from the viewer control.
bool Stretched(TViewer_F& window) {
    return window.Viewer().Stretch();
}

// View only here means keys are not forwarded; the mouse setting is not consulted, though
// ViewOnly1Click sets both.
bool ViewOnly(TViewer_F& window) {
    return !window.Viewer().TransferKeys();
}

bool FullScreenOn(TViewer_F& window) {
    return window.FullScreen();
}

// Order matters: row i gets identifier FirstCommand + i. For example, "&New Connection" at index 6
// gets 16.
constexpr MenuItem PopupMenuItems[] = {
    {"N1", "-", nullptr, false},
    {"Options1", "Connection &Options", &TForm1::Options1Click, false},
    {"ConnectionInfomation1", "Connection &Info", &TForm1::ConnectionInfomation1Click, false},
    {"RequestScreenRefresh1", "&Request Screen Refresh", &TForm1::RequestScreenRefresh1Click,
     false},
    {"N2", "-", nullptr, false},
    {"mFullScreen", "&Full Screen", &TForm1::mFullScreenClick, false, &FullScreenOn},
    {"NewConnection1", "&New Connection", &TForm1::NewConnection1Click, true},
    {"N3", "-", nullptr, true},
    {"About1", "&About", &TForm1::About1Click, true},
    {"SendF81", "Send F&8", &TForm1::SendF81Click, false},
    {"SendCtrlAltDel1", "Send Ctrl+Alt+&Del", &TForm1::SendCtrlAltDel1Click, false},
    {"N4", "-", nullptr, false},
    {"Stretch1", "&Stretch", &TForm1::Stretch1Click, false, &Stretched},
    {"ViewOnly1", "&View Only", &TForm1::ViewOnly1Click, false, &ViewOnly},
    {"N5", "-", nullptr, false},
    {"Disconnect1", "Dis&connect", &TForm1::Disconnect1Click, false},
    // Added after the others, so that their identifiers stay as they were.
    {"LosslessRefresh1", "&Lossless Refresh", &TForm1::LosslessRefresh1Click, false},
    {"N6", "-", nullptr, true},
    {"ListenForConnections1", "&Listen for Connections", &TForm1::ListenForConnections1Click, true},
};

// Separators are recognised by their "-" caption, which CreateMenu leaves as the action's text.
bool IsSeparator(const QAction& item) {
    return item.text() == QLatin1String("-");
}

} // namespace

// Must run before FormCreate, which copies these actions. Each lambda holds its row's member
// pointer by value, so each action calls its own handler on this form.
void TForm1::CreateMenu() {
    popupMenu1_ = new QMenu(this);
    for (const MenuItem& item : PopupMenuItems) {
        QAction* action = popupMenu1_->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setSeparator(item.handler == nullptr);
        if (item.handler != nullptr) {
            connect(action, &QAction::triggered, this,
                    [this, handler = item.handler] { (this->*handler)(); });
        }
    }
}

// Appends one window-menu entry per item of PopupMenu1, with identifiers 10 upwards, each
// dispatched through ApplicationEvents1Message.
void TForm1::FormCreate() {
    // Entries are appended in popup order, so systemMenu_ entry i, popup action i and
    // PopupMenuItems[i] stay aligned as long as systemMenu_ held nothing before.
    const QList<QAction*> items = popupMenu1_->actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const std::uint32_t command = FirstCommand + static_cast<std::uint32_t>(i);
        QAction* entry = IsSeparator(*items[i]) ? systemMenu_.addSeparator()
                                                : systemMenu_.addAction(items[i]->text());
        entry->setData(command);
        // Only rows that have a ticked function can show a tick.
        entry->setCheckable(PopupMenuItems[i].ticked != nullptr);
        connect(entry, &QAction::triggered, this,
                [this, command] { ApplicationEvents1Message(command); });
    }
}

// Over a viewer window every entry is offered, ticked as the window has it; elsewhere only
// those that act without one.
void TForm1::ShowSystemMenu(QPoint globalPos) {
    TViewer_F* window = activeWindow_;
    const QList<QAction*> entries = systemMenu_.actions();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Indexes the table by entry position, which relies on the alignment that FormCreate set
        // up.
        const MenuItem& item = PopupMenuItems[i];
        entries[i]->setVisible(window != nullptr || item.onDialog);
        if (window != nullptr && item.ticked != nullptr) {
            entries[i]->setChecked(item.ticked(*window));
        }
    }
    systemMenu_.exec(globalPos);
}

// "&Full Screen" is ticked while the active viewer window is full screen.
void TForm1::ApplicationEvents1Message(std::uint32_t command) {
    // Only the low 16 bits count, so 16 and 65552 both give index 6. Identifiers below
    // FirstCommand go negative and are rejected below.
    const std::int64_t index = static_cast<std::int64_t>(command & 0xFFFFu) - FirstCommand;
    const QList<QAction*> items = popupMenu1_->actions();
    if (index < 0 || index >= items.size()) {
        return;
    }
    // A separator's action has no connection, so triggering it does nothing.
    items[static_cast<qsizetype>(index)]->trigger();
}

void TForm1::ConnectionInfomation1Click() {
    TViewer_F* window = activeWindow_;
    if (window == nullptr) {
        return;
    }
    // The text is built from the control's facts each time it is asked for.
    ShowMessage({window, QStringLiteral("Connection Info"),
                 ConnectionInfoText(FactsOf(window->Viewer())), MessageIcon::Information});
}

void TForm1::RequestScreenRefresh1Click() {
    if (TViewer_F* window = activeWindow_) {
        window->RequestScreenRefresh1Click();
    }
}

void TForm1::LosslessRefresh1Click() {
    if (TViewer_F* window = activeWindow_) {
        window->LosslessRefresh1Click();
    }
}

void TForm1::mFullScreenClick() {
    if (TViewer_F* window = activeWindow_) {
        window->SetFullScreen(!window->FullScreen());
    }
}

void TForm1::NewConnection1Click() {
    // Brings the dialog itself forward; no session is started here.
    show();
    raise();
    activateWindow();
}

void TForm1::About1Click() {
    if (TViewer_F* window = activeWindow_) {
        window->About1Click();
    } else {
        // With no active viewer window, the about box is shown over the dialog.
        TViewer_F::ShowAbout(this);
    }
}

void TForm1::SendF81Click() {
    if (TViewer_F* window = activeWindow_) {
        window->SendF81Click();
    }
}

// The keys go down in order and up in the reverse order, as the user would press them.
void TForm1::SendCtrlAltDel1Click() {
    constexpr std::uint32_t Chord[] = {0xFFE3, 0xFFE9, 0xFFFF}; // Control_L, Alt_L, Delete
    if (TViewer_F* window = activeWindow_) {
        viewer::TCorvexVNCViewer& control = window->Viewer();
        for (const std::uint32_t key : Chord) {
            // The first send that fails ends the method, so no further presses or releases are
            // sent.
            if (!control.SendKeySym(key, true)) {
                return;
            }
        }
        for (auto key = std::rbegin(Chord); key != std::rend(Chord); ++key) {
            if (!control.SendKeySym(*key, false)) {
                return;
            }
        }
    }
}

void TForm1::Stretch1Click() {
    if (TViewer_F* window = activeWindow_) {
        // Toggles: the new value is the opposite of what the tick shows.
        window->Viewer().SetStretch(!Stretched(*window));
    }
}

// Keys and pointer both, as the options dialog's "View Only" does.
void TForm1::ViewOnly1Click() {
    if (TViewer_F* window = activeWindow_) {
        // True while view only, so keys and mouse are both turned back on; otherwise both are
        // turned off.
        const bool forward = ViewOnly(*window);
        window->Viewer().SetTransferKeys(forward);
        window->Viewer().SetTransferMouse(forward);
    }
}

// The window closes and its session ends with it.
void TForm1::Disconnect1Click() {
    if (TViewer_F* window = activeWindow_) {
        window->close();
    }
}

void TForm1::ListenForConnections1Click() {
    // A listener that is still listening is reused, and its window is only brought forward.
    if (listening_ && listening_->Listening()) {
        listening_->show();
        listening_->raise();
        return;
    }
    auto listener = std::make_unique<viewer::ReverseListener>();
    // The port last listened on is tried again. Before any listening, Port() is 0 and the default
    // port is used.
    const int port =
        listening_ && listening_->Port() != 0 ? listening_->Port() : launch::DefaultListenPort;
    // Listen returns a message only on failure. The new listener is then dropped with its
    // unique_ptr, and any existing window is left as it was.
    if (const std::optional<std::string> failure = listener->Listen(port)) {
        const QString text = QString::fromStdString(*failure);
        AddStatus(text);
        ShowMessage({this, QCoreApplication::applicationName(), text, MessageIcon::None});
        return;
    }
    ListenWith(std::move(listener));
}

void TForm1::ListenWith(std::unique_ptr<viewer::ReverseListener> listener) {
    // The window is made once and kept; later listenings reuse it, with the form itself as the
    // receiver of the window-menu events.
    if (!listening_) {
        SessionListener& events = *this;
        listening_ = std::make_unique<ListeningWindow>(*this, events);
    }
    listening_->ListenWith(std::move(listener));
}

} // namespace corvex::shell
