#pragma once

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvex::viewer {
class TCorvexVNCViewer;
}

namespace corvex::shell {

class TOption_F;
class TViewer_F;

// The connection dialog, the program's main window: host, port and password, the status
// lines of the connection being made, and the window menu (options, connection info,
// refresh, full screen, new connection, About) offered on the viewer windows and here.
// It owns the viewer windows it creates.
class TForm1 final : public QDialog {
public:
    explicit TForm1(TOption_F& options);
    ~TForm1() override;

    QLabel* Label1;
    QLineEdit* Edit1; // host address
    QLabel* Label2;
    QLineEdit* Edit2; // port
    QLabel* Label3;
    QLineEdit* Edit3;      // password
    QPushButton* BitBtn1;  // "&Connect"
    QListWidget* ListBox1; // status lines
    QPushButton* BitBtn2;  // "C&ancel"
    QPushButton* BitBtn3;  // "&Options"
    QMenu* PopupMenu1;     // the menu's items and handlers; shown through SystemMenu()

    // The window of the most recent "&Connect"; null before the first and once it is gone.
    TViewer_F* ViewerWindow() const;
    // Every viewer window still alive, oldest first.
    std::vector<TViewer_F*> ViewerWindows() const;

    void AddStatus(const QString& text);

    // The window menu: entries with identifiers 10 to 18, one per item of PopupMenu1.
    QMenu& SystemMenu() { return systemMenu_; }
    void ShowSystemMenu(QPoint globalPos);
    // Runs the menu entry with this identifier (low 16 bits); others are ignored.
    void ApplicationEvents1Message(std::uint32_t command);

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Options1Click();
    void ConnectionInfomation1Click();
    void RequestScreenRefresh1Click();
    void mFullScreenClick();
    void NewConnection1Click();
    void About1Click();

    void LoadOptions(const viewer::TCorvexVNCViewer& control);
    void ApplyOptions(viewer::TCorvexVNCViewer& control);

    // The control events of every viewer window.
    void VNCViewerStatus(viewer::TCorvexVNCViewer& sender, const std::string& text);
    void VNCViewerConnectError(viewer::TCorvexVNCViewer& sender, const std::string& text);
    void VNCViewerAuthFail(viewer::TCorvexVNCViewer& sender);
    void VNCViewerConnectClose(viewer::TCorvexVNCViewer& sender);
    void VNCViewerConnected(viewer::TCorvexVNCViewer& sender);
    void VNCViewerFrameSize(viewer::TCorvexVNCViewer& sender, int width, int height);
    void VNCViewerHostName(viewer::TCorvexVNCViewer& sender, const std::string& name);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateMenu();
    void FormCreate();
    void WireEvents(TViewer_F& window);
    // The window, among those this dialog created, whose control this is; null once it is
    // gone.
    TViewer_F* HostWindow(const viewer::TCorvexVNCViewer& control) const;
    static TViewer_F* ActiveViewerWindow();

    TOption_F& options_;
    QMenu systemMenu_;
    QPointer<TViewer_F> viewerWindow_;
    std::vector<QPointer<TViewer_F>> windows_;
};

} // namespace corvex::shell
