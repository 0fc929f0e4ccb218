/*
 * Builds titles as "subject - program", or the program name alone when the subject is empty or
 * equals it. Session titles add the protection marker in parentheses.
 */
#include "shell/common/WindowTitle.h"

#include "shell/common/ApplicationTitle.h"
#include "shell/common/SecurityText.h"

namespace corvex::shell {

QString WindowTitle(const QString& subject) {
    const QString program = QLatin1String(ApplicationTitle);
    if (subject.isEmpty() || subject == program) {
        return program;
    }
    return subject + QLatin1String(" - ") + program;
}

QString SessionWindowTitle(const QString& desktopName, const viewer::SessionSecurity& security) {
    return QStringLiteral("%1 (%2)").arg(WindowTitle(desktopName), ProtectionMarker(security));
}

} // namespace corvex::shell
