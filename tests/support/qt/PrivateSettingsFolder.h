#pragma once

#include "launch/CertificateStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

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

// Empties the settings before each test, so that every test meets the program as on its
// first start (no servers remembered and no certificates trusted by the tests before it).
class FreshSettingsForEachTest final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        QSettings().clear();
        std::error_code ignored;
        std::filesystem::remove(launch::CertificateStore::DefaultFile(), ignored);
    }
};

} // namespace corvex::shell::test
