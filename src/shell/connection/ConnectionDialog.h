#pragma once

#include "net/base/UniqueFd.h"
#include "shell/connection/RecentServers.h"
#include "shell/viewer/SessionListener.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvex::viewer {
class ReverseListener;
class TCorvexVNCViewer;
} // namespace corvex::viewer

namespace corvex::shell {

class ListeningWindow;
class RecentServerCompletion;
class TOption_F;
class TViewer_F;

// The connection dialog, the program's main window: host, port, user name and password, the
// status
// lines of the connection being made, and the window menu (options, connection info,
// refresh, full screen, new connection, About, keys to send, stretch, view only, disconnect)
// offered on the viewer windows and here.
// It owns the viewer windows it creates, and they tell it what of their sessions is its.
class TForm1 final : public QDialog, private SessionListener {
public:
    explicit TForm1(TOption_F& options);
    ~TForm1() override;

    QLabel* Label1() const { return label1_; }
    QLineEdit* Edit1() const { return edit1_; } // host address
    QLabel* Label2() const { return label2_; }
    QLineEdit* Edit2() const { return edit2_; } // port
    QLabel* lblUserName() const { return lblUserName_; }
    // For servers that ask for a user name with the password; remembered with the server.
    QLineEdit* edUserName() const { return edUserName_; }
    QLabel* Label3() const { return label3_; }
    QLineEdit* Edit3() const { return edit3_; }         // password
    QPushButton* BitBtn1() const { return bitBtn1_; }   // "&Connect"
    QListWidget* ListBox1() const { return listBox1_; } // status lines
    QPushButton* BitBtn2() const { return bitBtn2_; }   // "C&ancel"
    QPushButton* BitBtn3() const { return bitBtn3_; }   // "&Options"
    // The menu's items and handlers; shown through SystemMenu().
    QMenu* PopupMenu1() const { return popupMenu1_; }
    // The remembered servers offered on the host field; a server is remembered once a
    // session with it is up.
    RecentServerCompletion& ServerCompletion() const { return *recentServers_; }

    // The window of the most recent "&Connect"; null before the first and once it is gone.
    TViewer_F* ViewerWindow() const;
    // Every viewer window still alive, oldest first.
    std::vector<TViewer_F*> ViewerWindows() const;

    void AddStatus(const QString& text) override;

    // A connection attempt runs from "&Connect" until its session is up or the attempt has
    // failed. Meanwhile "C&ancel" stops it (instead of ending the program), a further
    // "&Connect" replaces it, and it is given up after the connect timeout.
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{15000};
    std::chrono::milliseconds ConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    bool Connecting() const { return !attempt_.isNull(); }
    // Ends the running attempt at the user's request.
    void StopConnecting();

    // The window menu: entries with identifiers 10 upwards, one per item of PopupMenu1.
    QMenu& SystemMenu() { return systemMenu_; }
    void ShowSystemMenu(QPoint globalPos) override;
    // Runs the menu entry with this identifier (low 16 bits); others are ignored.
    void ApplicationEvents1Message(std::uint32_t command);

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Options1Click();
    void ConnectionInfomation1Click();
    void RequestScreenRefresh1Click();
    void LosslessRefresh1Click();
    void mFullScreenClick();
    void NewConnection1Click();
    void About1Click();
    void SendF81Click();
    void SendCtrlAltDel1Click();
    void Stretch1Click();
    void ViewOnly1Click();
    void Disconnect1Click();
    // Waits for servers to connect, on the port of the last listening or the usual one.
    void ListenForConnections1Click();

    // Waits for servers to connect with this listener, which listens already; each gets a
    // viewer window of its own. The listening window shows it (null before the first).
    void ListenWith(std::unique_ptr<viewer::ReverseListener> listener);
    ListeningWindow* Listening() const { return listening_.get(); }

    // The connection of an ssh tunnel that the next "&Connect" runs its session over, in
    // place of connecting; none by default.
    void SetTunnel(net::UniqueFd stream) { tunnel_ = std::move(stream); }

    void LoadOptions(const viewer::TCorvexVNCViewer& control);
    void ApplyOptions(viewer::TCorvexVNCViewer& control);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // What the viewer windows tell (ConnectionEvents.cpp).
    void SessionUp(TViewer_F& window) override;
    void WindowClosing(TViewer_F& window) override;
    void SessionClosed(bool byServer, std::uint16_t error) override;
    void AttemptFailed(TViewer_F& window, const SessionFailure& failure) override;
    void AttemptRestarted(TViewer_F& window) override;
    void PasswordWanted() override;
    std::string CertificateAcceptedOnce(const QString& host, int port) const override;
    void CertificateQuestioned(const CertificateQuestion& question) override;
    void WindowActivated(TViewer_F& window, bool active) override;

    void CreateMenu();
    void FormCreate();
    void StartAttempt(TViewer_F& window, const QString& target);
    void EndAttempt();
    void ConnectTimedOut();

    QLabel* label1_;
    QLineEdit* edit1_;
    QLabel* label2_;
    QLineEdit* edit2_;
    QLabel* lblUserName_;
    QLineEdit* edUserName_;
    QLabel* label3_;
    QLineEdit* edit3_;
    QPushButton* bitBtn1_;
    QListWidget* listBox1_;
    QPushButton* bitBtn2_;
    QPushButton* bitBtn3_;
    QMenu* popupMenu1_ = nullptr;
    TOption_F& options_;
    QMenu systemMenu_;
    QPointer<TViewer_F> viewerWindow_;
    QPointer<TViewer_F> activeWindow_; // the viewer window the menu acts on, if one is active
    std::vector<QPointer<TViewer_F>> windows_;
    QPointer<TViewer_F> attempt_; // the window of the running attempt
    QString attemptTarget_;       // "host:port" of the running attempt
    ServerChoice attemptChoice_;  // what the running attempt was started with
    RecentServerCompletion* recentServers_;
    std::chrono::milliseconds connectTimeout_ = DefaultConnectTimeout;
    QTimer connectTimer_;
    net::UniqueFd tunnel_;
    // The certificates accepted "this time only": for as long as the program runs.
    struct AcceptedCertificate {
        QString host;
        int port = 0;
        std::string fingerprint;
    };
    std::vector<AcceptedCertificate> acceptedOnce_;
    std::unique_ptr<ListeningWindow> listening_;
};

} // namespace corvex::shell
