#pragma once

#include "launch/ViewerArguments.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

namespace corvex::launch {
class SshTunnel;
}

namespace corvex::shell {

class TForm1;
class TOption_F;

// What the command line asks of the dialogs: the options dialog takes its choices, the
// password field the password file's password, the user name field the user name, and with a server
// the connection dialog connects at once. A proxy fills the options dialog's SOCKS box; with --via
// the connection goes through an ssh tunnel that is opened first and lasts as long as the session's
// window.
class CommandLineConnect final : public QObject {
public:
    static constexpr int TunnelPollMilliseconds = 50;

    CommandLineConnect(TForm1& form, TOption_F& options, const launch::ViewerArguments& arguments,
                       const std::string& password);
    ~CommandLineConnect() override;

private:
    void PollTunnel();
    // Before the session has logged on: it runs with the pacing chosen.
    void ApplyPacing();

    TForm1& form_;
    bool timerPacing_ = false;
    std::unique_ptr<launch::SshTunnel> tunnel_; // until the session's window takes it
    QTimer tunnelTimer_;
};

} // namespace corvex::shell
