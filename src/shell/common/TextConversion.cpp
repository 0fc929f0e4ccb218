/*
 * Decodes server bytes as UTF-8. Any invalid sequence sets hasError, and the same bytes are then
 * read as Latin-1, which accepts every byte value.
 */
#include "shell/common/TextConversion.h"

#include <QStringDecoder>

namespace corvex::shell {

QString FromServerText(const std::string& text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return utf8.hasError() ? QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
                           : decoded;
}

} // namespace corvex::shell
