/*
 * Turns the dialog's host and port fields into one server address, or into the single line that
 * says what is wrong. It also words the status line for a session the server closed. The port
 * field is parsed first, and the host field then takes that port as its default.
 */
#include "shell/connection/ConnectionFields.h"

#include "net/socket/USocket.h"

namespace corvex::shell {

launch::ParseResult<launch::ServerAddress> ServerFromFields(const QString& host,
                                                            const QString& port) {
    using Result = launch::ParseResult<launch::ServerAddress>;
    const std::string portText = port.trimmed().toStdString();
    const std::optional<int> fieldPort = launch::ParsePort(portText);
    // An empty port field is allowed; only text that does not parse as a port fails.
    if (!portText.empty() && !fieldPort) {
        return Result::Fail("bad port " + portText + ": " + launch::PortRule);
    }
    // With the port field empty, HOST alone is left without a port (0, which no port is).
    Result server = launch::ParseServerAddress(host.trimmed().toStdString(), fieldPort.value_or(0));
    if (!server.value) {
        return server;
    }
    const int named = server.value->port;
    if (named == 0) {
        return Result::Fail("no port: give one in the port field or as HOST::PORT");
    }
    // With "h::5901" in the host field, a port field at its default or at 5901 gives 5901, and any
    // other port fails as two ports.
    if (fieldPort && *fieldPort != DefaultPortField && *fieldPort != named) {
        return Result::Fail("two ports: " + std::to_string(named) + " in the host field and " +
                            std::to_string(*fieldPort) + " in the port field");
    }
    return server;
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
