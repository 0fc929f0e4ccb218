#include "shell/connection/ConnectionFields.h"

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

} // namespace corvex::shell
