#pragma once

#include <QTemporaryDir>

namespace corvex::shell::test {

// Points the user's configuration folder at a private one for the whole test run, so the
// tests neither read nor write the real user's settings. Made before anything reads
// settings; the folder goes with the object.
class PrivateSettingsFolder {
public:
    PrivateSettingsFolder() { qputenv("XDG_CONFIG_HOME", folder_.path().toUtf8()); }
    QString Path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

} // namespace corvex::shell::test
