#include "shell/connection/ConnectionFields.h"

#include "net/socket/USocket.h"

namespace corvex::shell {

int PortFromText(const QString& text) {
    bool valid = false;
    const int port = text.toInt(&valid, 10);
    return valid ? port : 5900;
}

QString ConnectionInfoText(const QString& caption, const QString& server, int port, int width,
                           int height) {
    return QStringLiteral("Connected to:") + caption.trimmed() + QStringLiteral("\r\nHost:") +
           server + QLatin1Char(':') + QString::number(port) +
           QStringLiteral("\r\nDesktop geometry:") + QString::number(width) +
           QStringLiteral(" x ") + QString::number(height);
}

QString ServerClosedText(std::uint16_t error) {
    QString text = QStringLiteral("The server closed the connection");
    if (error != 0) {
        text += QStringLiteral(" (") + QString::fromStdString(net::SocketErrorDesc(error)) +
                QLatin1Char(')');
    }
    return text;
}

} // namespace corvex::shell
