#include "shell/common/TextConversion.h"

#include <QStringDecoder>

namespace corvex::shell {

std::string ToLatin1(const QString& text) {
    return text.toLatin1().toStdString();
}

QString FromLatin1(const std::string& latin1) {
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

QString FromServerText(const std::string& text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return utf8.hasError() ? FromLatin1(text) : decoded;
}

} // namespace corvex::shell
