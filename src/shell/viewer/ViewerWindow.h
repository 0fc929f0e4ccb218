#pragma once

#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace corvex::net {
struct TlsPeerCertificate;
}

namespace corvex::viewer {
class TCorvexVNCViewer;
}

namespace corvex::shell {

class SessionListener;
class SessionRecovery;
class ViewerWidget;

// The window that shows one remote desktop. Created hidden; closing it ends the session
// and destroys it with its control.
class TViewer_F final : public QWidget {
public:
    // Edge panning in full-screen mode: a step of 5 pixels every 16 ms, about 60 a second.
    static constexpr int PanTickMilliseconds = 16;
    static constexpr int PanStep = 5;

    TViewer_F();
    // A window that acts on its control's events itself and tells the listener what is the
    // program's (ViewerWindowEvents.cpp).
    explicit TViewer_F(SessionListener& listener);
    ~TViewer_F() override;

    viewer::TCorvexVNCViewer& Viewer();
    // What the window does when its session fails or ends unasked; only for a window with a
    // listener.
    SessionRecovery& Recovery() const { return *recovery_; }
    ViewerWidget& View() { return *view_; }

    // The remote desktop's name, which the title shows with the program's and with how the
    // session is protected.
    const QString& DesktopName() const { return desktopName_; }
    void SetDesktopName(const QString& name);

    bool FullScreen() const { return fullScreen_; }
    void SetFullScreen(bool on);
    // The remote desktop's size: the window's client area takes it and can grow no larger.
    // In full-screen mode the window goes on covering the screen and takes that size when
    // full-screen mode ends. A desktop that follows the window sets no bound.
    void SetDesktopSize(int width, int height);
    // The remote desktop follows the window's client area (the server takes size requests,
    // the option is on and the view is not stretched).
    bool FollowedByDesktop();
    // One edge-panning tick: in full-screen mode, a cursor resting on a screen edge moves
    // the view towards it.
    void Timer1Timer();
    void RequestScreenRefresh1Click();
    // A full update with every pixel exact, whatever JPEG quality is in force.
    void LosslessRefresh1Click();
    void About1Click() { ShowAbout(this); }
    // F8 opens the viewer's menu, so the server gets it from the menu's entry.
    void SendF81Click();
    // The about box, over the given window.
    static void ShowAbout(QWidget* owner);

    // Shown for a few seconds when the session starts: how to reach the menu.
    static constexpr char MenuHint[] = "Press F8 or the Menu key for the viewer menu";

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // FormClose
    void showEvent(QShowEvent* event) override;

private:
    static constexpr int MenuHintMilliseconds = 5000;
    void WireEvents();
    void UnwireEvents();
    bool CertificateAccepted(viewer::TCorvexVNCViewer& control,
                             const net::TlsPeerCertificate& certificate);
    void SetBorderless(bool on);
    // The desktop has begun to follow the window: the window may grow past it, and asks for
    // its own size at once (in full-screen mode the screen's).
    void DesktopFollows();
    // Before the first showing with a border: beside the previous viewer window, or centred.
    void PlaceOnScreen();

    ViewerWidget* view_;
    QString desktopName_;
    QString serverReason_; // why the server refused the log-on, until the session closes
    SessionListener* listener_ = nullptr; // none for a window on its own
    SessionRecovery* recovery_ = nullptr; // a child of the window, with the listener
    QTimer timer1_;
    bool fullScreen_ = false;
    bool shownBefore_ = false;
    bool placed_ = false; // on the screen with its border, by PlaceOnScreen
    QSize savedMaximum_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; // no limit
    QRect savedBounds_{0, 0, 0, 0};                        // of the client area
};

} // namespace corvex::shell
