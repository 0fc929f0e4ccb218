/*
 * Keeps the certificates the user accepts for this run only, and answers the viewer's question
 * about a certificate that cannot be verified or has changed. Servers match on port and on host
 * name without regard to case. An answer of always trusting goes to the default certificate store
 * file. Either kind of acceptance ends by pressing "&Connect" again, so the new attempt finds the
 * certificate accepted.
 */
#include "launch/CertificateStore.h"
#include "shell/common/CertificatePrompt.h"
#include "shell/common/MessageBox.h"
#include "shell/connection/ConnectionDialog.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace corvex::shell {
namespace {

// "Server" and "server" on port 5900 are the same server, but the same host on 5900 and 5901 is
// not.
bool SameServer(const QString& host, int port, const QString& otherHost, int otherPort) {
    return port == otherPort && host.compare(otherHost, Qt::CaseInsensitive) == 0;
}

} // namespace

std::string TForm1::CertificateAcceptedOnce(const QString& host, int port) const {
    const auto accepted = std::ranges::find_if(acceptedOnce_, [&](const AcceptedCertificate& a) {
        return SameServer(a.host, a.port, host, port);
    });
    // Gives an empty string when nothing was accepted for this server.
    return accepted == acceptedOnce_.end() ? std::string() : accepted->fingerprint;
}

// The question is asked from Qt's own loop, over this dialog. A certificate the user trusts
// is stored or kept for this run, and the connection is made again; it is then accepted.
void TForm1::CertificateQuestioned(const CertificateQuestion& question) {
    AddStatus(question.Changed()
                  ? QStringLiteral("The server's certificate is not the one trusted before")
                  : QStringLiteral("The server's certificate cannot be verified"));
    QTimer::singleShot(0, this, [this, question] {
        CertificatePrompt prompt(this, question);
        prompt.exec();
        const CertificateAnswer answer = prompt.Answer();
        const std::string& fingerprint = question.certificate.sha256Fingerprint;
        if (answer == CertificateAnswer::Cancel) {
            AddStatus(QStringLiteral("The certificate was not accepted"));
            return;
        }
        if (answer == CertificateAnswer::ThisTimeOnly) {
            // An earlier one-time fingerprint for the same server is dropped first, so each server
            // keeps at most one entry and the lookup finds the newest.
            std::erase_if(acceptedOnce_, [&](const AcceptedCertificate& a) {
                return SameServer(a.host, a.port, question.host, question.port);
            });
            acceptedOnce_.push_back({question.host, question.port, fingerprint});
        } else {
            const launch::CertificateStore store(launch::CertificateStore::DefaultFile());
            const std::optional<std::string> error =
                store.TrustAlways(question.host.toStdString(), question.port, fingerprint);
            // When the store fails, the error is shown and no new attempt is made.
            if (error) {
                const QString text = QString::fromStdString(*error);
                AddStatus(text);
                ShowMessage({this, QCoreApplication::applicationName(), text, MessageIcon::None});
                return;
            }
        }
        BitBtn1Click();
    });
}

} // namespace corvex::shell
