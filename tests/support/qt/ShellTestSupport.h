#pragma once

#include "net/base/UniqueFd.h"
#include "rfb/ScriptedRfbServer.h"
#include "shell/common/MessageBox.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/options/OptionsDialog.h"
#include "shell/viewer/ViewerWidget.h"
#include "shell/viewer/ViewerWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvex::shell::test {

// Generous: the machine running the tests may be loaded.
inline constexpr int WaitMilliseconds = 30000;

inline bool WaitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, WaitMilliseconds);
}

// The size of the frame the widget tests show.
inline constexpr int FrameWidth = 320;
inline constexpr int FrameHeight = 240;

// The dialog's status lines, oldest first.
inline QStringList StatusLines(const TForm1& form) {
    QStringList lines;
    for (int i = 0; i < form.ListBox1()->count(); ++i) {
        lines << form.ListBox1()->item(i)->text();
    }
    return lines;
}

// Records the message boxes shown while it lives, instead of blocking on them; each is
// answered with its action button when chooseAction is set, otherwise dismissed.
class RecordedMessages {
public:
    RecordedMessages()
        : previous_(SetMessageHandler([this](const MessageRequest& request) {
              shown.push_back(request);
              return chooseAction && !request.action.isEmpty();
          })) {}
    ~RecordedMessages() { SetMessageHandler(previous_); }

    std::vector<MessageRequest> shown;
    bool chooseAction = false;

private:
    MessageHandler previous_;
};

// Types into a line edit as a user would, replacing what it holds.
inline void TypeInto(QLineEdit& edit, const QString& text) {
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, text);
}

// A loopback port that accepts connections and never says a word: sessions to it stay in
// the handshake, so a test can drive the dialog's handlers undisturbed. A full one never
// even accepts: its queue is taken, so connects to it go unanswered.
class SilentListener {
public:
    enum class Queue { Open, Full };
    explicit SilentListener(Queue queue = Queue::Open);
    int Port() const { return port_; }

private:
    net::UniqueFd fd_;
    net::UniqueFd filler_; // the connection that fills a full queue
    int port_ = 0;
};

// A loopback port nobody listens on: connects to it are refused.
int RefusingPort();

// Connects the dialog to a port on 127.0.0.1 by typing and clicking "&Connect".
inline void ConnectTo(TForm1& form, int port) {
    TypeInto(*form.Edit1(), QStringLiteral("127.0.0.1"));
    TypeInto(*form.Edit2(), QString::number(port));
    QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);
}

// Makes a window the active one, as a click on it would. (The offscreen platform does not
// always tell the application about a window it activated anew after its flags changed.)
inline bool Activate(QWidget& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, WaitMilliseconds)) {
        return false;
    }
    if (QApplication::activeWindow() != &window) {
        QApplication::setActiveWindow(&window);
    }
    return QApplication::activeWindow() == &window;
}

// The program's two dialogs, as program start creates them.
struct Dialogs {
    TOption_F options;
    TForm1 form{options};
};

// The dialogs connected to a scripted server through the connection dialog.
struct ConnectedSession : Dialogs {
    ConnectedSession(int width, int height, const std::string& name) : server(width, height, name) {
        form.show();
        ConnectTo(form, server.Port());
        window = form.ViewerWindow();
    }

    // Waits for the viewer window to be shown.
    bool Shown() {
        return WaitUntil([this] { return window != nullptr && window->isVisible(); });
    }

    // Sends one Raw rectangle (pixels 0x00RRGGBB, row by row) and waits until the control
    // has decoded it.
    bool SendRect(int x, int y, int w, int h, const std::vector<std::uint32_t>& pixels) {
        const std::uint64_t before = Control().UpdatesCompleted();
        server.SendRawRect(x, y, w, h, pixels);
        return WaitUntil([&] { return Control().UpdatesCompleted() > before; });
    }

    // Gives the window this size, beyond the remote desktop's (to which the window is
    // limited once the frame size is known), and waits until it has it.
    bool ResizeWindow(QSize size) {
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(size);
        return WaitUntil([&] { return window->size() == size; });
    }

    viewer::TCorvexVNCViewer& Control() { return window->Viewer(); }
    ViewerWidget& View() { return window->View(); }

    ScriptedRfbServer server;
    QPointer<TViewer_F> window;
};

} // namespace corvex::shell::test
