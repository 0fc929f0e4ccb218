#include "shell/connection/ConnectionFields.h"

#include "net/socket/USocket.h"

namespace corvex::shell {

int PortFromText(const QString& text) {
    bool valid = false;
    const int port = text.toInt(&valid, 10);
    return valid ? port : 5900;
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
