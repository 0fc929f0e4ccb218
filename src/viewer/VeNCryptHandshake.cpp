/*
 * Runs the VeNCrypt stage of the security handshake as a state machine over received bytes: the
 * version, its acknowledgement, the subtype list and, for TLS subtypes, the subtype
 * acknowledgement, after which the socket runs TLS. A reader returns false while its bytes are
 * incomplete or once the session has ended. The TLS callback checks the certificate for X509
 * subtypes. Every path then reaches BeginVeNCryptLogOn, which hands over to VNC authentication, to
 * Plain credentials, or straight to the security result.
 */
#include "net/TUSocket.h"
#include "viewer/CertificateProblems.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/PrintableText.h"
#include "viewer/SecurityChoice.h"
#include "viewer/VeNCrypt.h"

#include <array>
#include <string>
#include <tuple>

namespace corvex::viewer {

namespace {

constexpr std::size_t VersionSize = 2;
constexpr std::size_t SubtypeSize = 4;
// The one version the control speaks; later ones are answered with it.
constexpr std::uint8_t SpokenMajor = 0;
constexpr std::uint8_t SpokenMinor = 2;
// The server accepts the version with a 0 byte and a subtype with a 1 byte; any other value
// abandons the session.
constexpr std::uint8_t VersionAccepted = 0;
constexpr std::uint8_t SubtypeAccepted = 1;

} // namespace

bool TCorvexVNCViewer::ReadVeNCrypt() {
    switch (vencryptStage_) {
    case VeNCryptStage::Version:
        return ReadVeNCryptVersion();
    case VeNCryptStage::VersionAck:
        return ReadVeNCryptVersionAck();
    case VeNCryptStage::Subtypes:
        return ReadVeNCryptSubtypes();
    case VeNCryptStage::SubtypeAck:
        return ReadVeNCryptSubtypeAck();
    case VeNCryptStage::Off:
    case VeNCryptStage::Tls:
        break;
    }
    // The TLS handshake runs on the socket's own events.
    return false;
}

bool TCorvexVNCViewer::ReadVeNCryptVersion() {
    // Take yields nothing until both version bytes are there, so the method returns false and
    // waits for more data.
    auto fields = recvBuffer_.Take(VersionSize);
    if (!fields)
        return false;
    const std::uint8_t major = fields->U8();
    const std::uint8_t minor = fields->U8();
    const std::string version = std::to_string(major) + "." + std::to_string(minor);
    if (!DoStatus("Server VeNCrypt version: " + version))
        return false;
    // Example: 0.1 is refused, while 0.2, 0.3 and 1.0 all pass.
    if (major < SpokenMajor || (major == SpokenMajor && minor < SpokenMinor))
        return Abandon("The server speaks VeNCrypt " + version + ", older than the 0.2 " +
                       "this viewer speaks");
    if (!messages_.VeNCryptVersion())
        return false;
    vencryptStage_ = VeNCryptStage::VersionAck;
    return true;
}

bool TCorvexVNCViewer::ReadVeNCryptVersionAck() {
    std::uint8_t ack = 0;
    if (!recvBuffer_.ReadBytes(&ack, 1))
        return false;
    if (ack != VersionAccepted)
        return Abandon("The server refused VeNCrypt 0.2");
    vencryptStage_ = VeNCryptStage::Subtypes;
    return true;
}

bool TCorvexVNCViewer::ReadVeNCryptSubtypes() {
    std::uint8_t count = 0;
    // The count is only peeked, so it stays buffered until the whole list has arrived. Take then
    // removes the count and the list together, and Skip(1) drops the count.
    if (!recvBuffer_.PeekByte(count))
        return false;
    if (count == 0)
        return Abandon("The server offers no VeNCrypt subtype");
    // Example: a count of 3 needs 1 + 4 * 3 = 13 bytes before any subtype is read.
    auto list = recvBuffer_.Take(1 + SubtypeSize * count);
    if (!list)
        return false;
    list->Skip(1);
    // A one-byte count is at most 255, so this array holds every possible list, and the span
    // exposes only the first count entries.
    std::array<std::uint32_t, 255> subtypes{};
    for (std::uint8_t i = 0; i < count; ++i)
        subtypes[i] = list->U32();
    const std::span<const std::uint32_t> offered(subtypes.data(), count);
    const std::optional<std::uint32_t> chosen = ChooseSubtype(offered, encryption_);
    if (!chosen)
        return Abandon(NoSubtypeReason(offered, encryption_));
    security_.vencryptSubtype = *chosen;
    const std::string name = SecurityName(secVeNCrypt, *chosen);
    // The choice is sent first in both cases. Plain then starts its log-on at once, because only
    // TLS subtypes read a subtype acknowledgement.
    if (!messages_.VeNCryptSubtype(*chosen) || !DoStatus(name + " is to be used"))
        return false;
    if (!RunsOverTls(*chosen))
        return DoStatus(name + ": not encrypted") && BeginVeNCryptLogOn();
    vencryptStage_ = VeNCryptStage::SubtypeAck;
    return true;
}

bool TCorvexVNCViewer::ReadVeNCryptSubtypeAck() {
    std::uint8_t ack = 0;
    if (!recvBuffer_.ReadBytes(&ack, 1))
        return false;
    const std::uint32_t subtype = security_.vencryptSubtype;
    if (ack != SubtypeAccepted)
        return Abandon("The server refused " + SecurityName(secVeNCrypt, subtype));
    // The server speaks next only after the client's first TLS message.
    if (recvBuffer_.RecvCount() != 0)
        return Abandon("The server sent data in clear where TLS should start");
    vencryptStage_ = VeNCryptStage::Tls;
    if (!DoStatus("Starting TLS"))
        return false;
    // StartTls runs on the socket's own events, so returning false stops reading and
    // SocketTlsHandshakeDone takes over. Anonymous TLS is asked for each subtype that checks no
    // certificate.
    socket_->StartTls(
        {.anonymous = !ChecksCertificate(subtype), .serverName = server_, .caFile = x509CaFile_});
    return false;
}

void TCorvexVNCViewer::SocketTlsHandshakeDone(std::uint16_t error, const std::string& reason) {
    // A handshake result outside the Tls stage is ignored, so a late or repeated callback does not
    // start the log-on again.
    if (vencryptStage_ != VeNCryptStage::Tls)
        return;
    if (error != 0) {
        std::ignore = Abandon("TLS handshake failed: " + PrintableText(reason));
        return;
    }
    // Reading resumes with whatever is already buffered only when TlsSessionUp returns true.
    if (TlsSessionUp())
        ProcessReceived();
}

bool TCorvexVNCViewer::TlsSessionUp() {
    security_.tls = socket_->TlsInfo();
    const std::uint32_t subtype = security_.vencryptSubtype;
    std::string verdict = "server not verified";
    if (ChecksCertificate(subtype)) {
        if (!ServerCertificateAccepted(*security_.tls))
            return false;
        verdict = security_.certificateAccepted ? "certificate not verified, accepted"
                                                : "certificate verified";
    }
    return DoStatus(SecurityName(secVeNCrypt, subtype) + ": encrypted, " + verdict) &&
           BeginVeNCryptLogOn();
}

bool TCorvexVNCViewer::ServerCertificateAccepted(const net::TlsSessionInfo& tls) {
    if (!tls.certificate)
        return Abandon("The server showed no certificate");
    // A copy: a handler that ends the session takes the session's own with it.
    const net::TlsPeerCertificate certificate = *tls.certificate;
    if (certificate.problems == 0)
        return true;
    bool accept = false;
    // accept starts false, so a certificate with problems is refused when no OnCertificateCheck
    // handler is set or the handler leaves accept false. A false result from StaysOpen returns at
    // once.
    const bool open = StaysOpen([&] {
        if (OnCertificateCheck)
            OnCertificateCheck(*this, certificate, accept);
    });
    if (!open)
        return false;
    if (!accept)
        return Abandon("The server's certificate is not trusted (" +
                       CertificateProblemsText(certificate.problems) + "); SHA-256 fingerprint " +
                       certificate.sha256Fingerprint);
    security_.certificateAccepted = true;
    return true;
}

bool TCorvexVNCViewer::BeginVeNCryptLogOn() {
    // The stage turns Off first, so ReadVeNCrypt reads nothing more whatever log-on follows.
    vencryptStage_ = VeNCryptStage::Off;
    switch (LogOnOf(security_.vencryptSubtype)) {
    case VeNCryptLogOn::VncAuth:
        return BeginVncAuthentication();
    case VeNCryptLogOn::Plain:
        return SendPlainCredentials();
    case VeNCryptLogOn::None:
        break;
    }
    // VeNCrypt reports the outcome of every subtype, in 3.7 as in 3.8.
    if (!DoStatus("no authentication is needed"))
        return false;
    sessionState_ = vsSecurityResult;
    return true;
}

bool TCorvexVNCViewer::SendPlainCredentials() {
    // Only a missing password can be asked for here. An empty password raises OnPasswordNeeded,
    // and a false result from Raise ends the method.
    if (userName_.empty())
        return Abandon("The server asks for a user name: give one in the dialog or with --user");
    if (password_.empty() && !Raise(OnPasswordNeeded))
        return false;
    if (!DoStatus("Send user name and password!"))
        return false;
    credentialsSent_ = true;
    if (!messages_.PlainCredentials(userName_, password_))
        return false;
    sessionState_ = vsSecurityResult;
    return true;
}

} // namespace corvex::viewer
