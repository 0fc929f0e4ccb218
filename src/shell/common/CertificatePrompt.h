#pragma once

#include "net/tls/TlsUSocket.h"

#include <QDialog>
#include <QString>
#include <array>

class QLayout;
class QPushButton;

namespace corvex::shell {

// A server certificate the user is to decide on: one that cannot be verified, or (with the
// fingerprint trusted before) one that is not the certificate trusted always for the server.
struct CertificateQuestion {
    QString host; // as the user typed it
    int port = 0;
    net::TlsPeerCertificate certificate;
    QString storedFingerprint; // empty: nothing is trusted for the server yet

    bool Changed() const { return !storedFingerprint.isEmpty(); }
};

enum class CertificateAnswer {
    TrustAlways,  // stored, and accepted from now on
    ThisTimeOnly, // accepted while the program runs, stored nowhere
    Replace,      // stored in place of the certificate trusted before
    Cancel,
};

// Asks as ssh does: what is wrong with the certificate, its subject, issuer and validity, and
// its SHA-256 fingerprint (with the one trusted before when it has changed). An unknown
// certificate is offered "Trust always", "This time only" and "Cancel"; a changed one
// "Replace" and "Cancel". "Cancel" is the default, and the answer to closing the prompt.
// The prompt has a fixed size at which every line is whole.
class CertificatePrompt final : public QDialog {
public:
    CertificatePrompt(QWidget* owner, const CertificateQuestion& question);

    CertificateAnswer Answer() const { return answer_; }
    // The button giving this answer; null for an answer not offered.
    QPushButton* Button(CertificateAnswer answer) const;

private:
    QPushButton* AddButton(QLayout& row, CertificateAnswer answer, const QString& caption);

    CertificateAnswer answer_ = CertificateAnswer::Cancel;
    std::array<QPushButton*, 4> buttons_{}; // by answer
};

} // namespace corvex::shell
