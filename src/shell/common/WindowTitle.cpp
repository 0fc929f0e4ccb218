#include "shell/common/WindowTitle.h"

#include "shell/common/ApplicationTitle.h"

namespace corvex::shell {

QString WindowTitle(const QString& subject) {
    const QString program = QLatin1String(ApplicationTitle);
    if (subject.isEmpty() || subject == program) {
        return program;
    }
    return subject + QLatin1String(" - ") + program;
}

} // namespace corvex::shell
