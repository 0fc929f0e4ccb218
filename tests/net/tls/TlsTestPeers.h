#pragma once

// Peers for the TLS layer's tests: certificates made with certtool for the test run, a TLS
// server on its own thread built with GnuTLS's server side, and raw peers that answer a
// ClientHello with whatever a test scripts.

#include "support/USocketTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace corvex::net::test {

// The certificates of the test run, made once per process in a folder of their own: two
// authorities, and server certificates for localhost (valid, expired, from the stranger
// authority) and for another name. Every server certificate shares one key.
class TestCertificates {
public:
    static const TestCertificates& Get() {
        static const TestCertificates made;
        return made;
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    std::string CaFile() const { return Path("ca.pem"); }
    std::string StrangerCaFile() const { return Path("stranger-ca.pem"); }
    std::string KeyFile() const { return Path("server.key"); }
    std::string Localhost() const { return Path("localhost.pem"); }
    std::string OtherName() const { return Path("other.pem"); }
    std::string Expired() const { return Path("expired.pem"); }
    std::string FromStranger() const { return Path("stranger-localhost.pem"); }
    bool Ok() const { return ok_; }

    ~TestCertificates() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

private:
    TestCertificates() {
        std::random_device random;
        folder_ = std::filesystem::temp_directory_path() /
                  ("corvex-tls-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        const std::string server = "tls_www_server\nsigning_key\nencryption_key\n";
        const std::string fresh = "expiration_days = 30\n";
        ok_ = Key("ca.key") && Key("stranger-ca.key") && Key("server.key") &&
              Authority("ca", "Corvex Test CA") && Authority("stranger-ca", "Stranger CA") &&
              Issue("localhost", "ca",
                    "cn = \"localhost\"\ndns_name = \"localhost\"\n" + server + fresh) &&
              Issue("other", "ca",
                    "cn = \"other.example\"\ndns_name = \"other.example\"\n" + server + fresh) &&
              Issue("expired", "ca",
                    "cn = \"localhost\"\ndns_name = \"localhost\"\n" + server +
                        "activation_date = \"2020-01-01 00:00:00 UTC\"\n"
                        "expiration_date = \"2020-06-01 00:00:00 UTC\"\n") &&
              Issue("stranger-localhost", "stranger-ca",
                    "cn = \"localhost\"\ndns_name = \"localhost\"\n" + server + fresh);
    }

    bool Run(const std::string& arguments) const {
        return std::system(("certtool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }
    bool Key(const std::string& name) const {
        return Run("--generate-privkey --key-type=ecdsa --outfile '" + Path(name) + "'");
    }
    bool Template(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name)) << text;
        return true;
    }
    bool Authority(const std::string& name, const std::string& commonName) const {
        return Template(name + ".tmpl", "cn = \"" + commonName +
                                            "\"\nca\ncert_signing_key\nexpiration_days = 30\n") &&
               Run("--generate-self-signed --load-privkey '" + Path(name + ".key") +
                   "' --template '" + Path(name + ".tmpl") + "' --outfile '" + Path(name + ".pem") +
                   "'");
    }
    bool Issue(const std::string& name, const std::string& authority,
               const std::string& text) const {
        return Template(name + ".tmpl", text) &&
               Run("--generate-certificate --load-privkey '" + KeyFile() +
                   "' --load-ca-certificate '" + Path(authority + ".pem") +
                   "' --load-ca-privkey '" + Path(authority + ".key") + "' --template '" +
                   Path(name + ".tmpl") + "' --outfile '" + Path(name + ".pem") + "'");
    }

    std::filesystem::path folder_;
    bool ok_ = false;
};

// The SHA-256 fingerprint of the first certificate in a PEM file, as the layer shows it.
inline std::string FingerprintOfPem(const std::string& file) {
    gnutls_datum_t pem{};
    if (gnutls_load_file(file.c_str(), &pem) < 0)
        return {};
    gnutls_x509_crt_t certificate = nullptr;
    gnutls_x509_crt_init(&certificate);
    unsigned char digest[32];
    std::size_t size = sizeof digest;
    std::string text;
    if (gnutls_x509_crt_import(certificate, &pem, GNUTLS_X509_FMT_PEM) >= 0 &&
        gnutls_x509_crt_get_fingerprint(certificate, GNUTLS_DIG_SHA256, digest, &size) >= 0) {
        char pair[4];
        for (std::size_t i = 0; i < size; ++i) {
            std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : ":%02X", digest[i]);
            text += pair;
        }
    }
    gnutls_x509_crt_deinit(certificate);
    gnutls_free(pem.data);
    return text;
}

// A blocking loopback peer on its own thread: accepts one connection and runs a script on
// it. What the script finds wrong is kept for the test to show.
class ThreadedPeer {
public:
    using Script = std::function<void(int fd, ThreadedPeer& peer)>;

    // receiveBuffer > 0 makes the accepted connection a small reader.
    explicit ThreadedPeer(Script script, int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        const sockaddr_in address = Loopback(0);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        port_ = LocalPortOf(fd_);
        thread_ = std::thread([this, script = std::move(script)] {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(kPatience / 1ms)) <= 0) {
                Complain("no connection came");
                return;
            }
            RawConnection connection(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
            script(connection.Fd(), *this);
            finished_ = true;
        });
    }
    ~ThreadedPeer() {
        thread_.join();
        ::close(fd_);
    }
    ThreadedPeer(const ThreadedPeer&) = delete;
    ThreadedPeer& operator=(const ThreadedPeer&) = delete;

    std::string PortText() const { return std::to_string(port_); }
    bool Finished() const { return finished_; }
    void Complain(const std::string& text) {
        const std::lock_guard lock(mutex_);
        complaints_ += text + "\n";
    }
    std::string Complaints() const {
        const std::lock_guard lock(mutex_);
        return complaints_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> finished_{false};
    mutable std::mutex mutex_;
    std::string complaints_;
    std::thread thread_;
};

// Reads one whole TLS record (the ClientHello, say) from a blocking socket; false at the end.
inline bool ReadRecord(int fd) {
    const auto readExactly = [fd](unsigned char* into, std::size_t count) {
        while (count > 0) {
            const ssize_t got = ::recv(fd, into, count, 0);
            if (got <= 0)
                return false;
            into += got;
            count -= static_cast<std::size_t>(got);
        }
        return true;
    };
    unsigned char header[5];
    if (!readExactly(header, sizeof header))
        return false;
    std::string body(static_cast<std::size_t>(header[3] << 8 | header[4]), '\0');
    return readExactly(reinterpret_cast<unsigned char*>(body.data()), body.size());
}

// Sends bytes on a blocking socket until they are gone or the other side is.
inline bool SendRaw(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// How the test server shows itself: anonymous Diffie-Hellman, or a certificate and its key.
struct TlsServerIdentity {
    bool anonymous = true;
    std::string certificateFile;
    std::string keyFile;
};

// A TLS server session on an accepted connection, the server side of GnuTLS, blocking.
class TlsServerSession {
public:
    TlsServerSession(int fd, const TlsServerIdentity& identity) {
        gnutls_init(&session_, GNUTLS_SERVER);
        if (identity.anonymous) {
            gnutls_anon_allocate_server_credentials(&anon_);
            gnutls_anon_set_server_known_dh_params(anon_, GNUTLS_SEC_PARAM_MEDIUM);
            gnutls_credentials_set(session_, GNUTLS_CRD_ANON, anon_);
            gnutls_priority_set_direct(session_, "NORMAL:+ANON-ECDH:+ANON-DH", nullptr);
        } else {
            gnutls_certificate_allocate_credentials(&certificate_);
            loaded_ = gnutls_certificate_set_x509_key_file(
                          certificate_, identity.certificateFile.c_str(), identity.keyFile.c_str(),
                          GNUTLS_X509_FMT_PEM) >= 0;
            gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, certificate_);
            gnutls_set_default_priority(session_);
        }
        gnutls_transport_set_int(session_, fd);
    }
    ~TlsServerSession() {
        gnutls_deinit(session_);
        if (anon_ != nullptr)
            gnutls_anon_free_server_credentials(anon_);
        if (certificate_ != nullptr)
            gnutls_certificate_free_credentials(certificate_);
    }
    TlsServerSession(const TlsServerSession&) = delete;
    TlsServerSession& operator=(const TlsServerSession&) = delete;

    // The handshake's error text, empty when it succeeded.
    std::string Handshake() {
        if (!loaded_)
            return "the server's certificate did not load";
        int result;
        do {
            result = gnutls_handshake(session_);
        } while (result < 0 && !gnutls_error_is_fatal(result));
        return result < 0 ? gnutls_strerror(result) : "";
    }
    bool Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t sent =
                gnutls_record_send(session_, bytes.data() + done, bytes.size() - done);
            if (sent < 0 && gnutls_error_is_fatal(static_cast<int>(sent)))
                return false;
            if (sent > 0)
                done += static_cast<std::size_t>(sent);
        }
        return true;
    }
    // Up to count bytes, fewer when the session ends first.
    std::string Receive(std::size_t count) {
        std::string data;
        char chunk[16384];
        while (data.size() < count) {
            const ssize_t got =
                gnutls_record_recv(session_, chunk, std::min(sizeof chunk, count - data.size()));
            if (got == 0 || (got < 0 && gnutls_error_is_fatal(static_cast<int>(got))))
                break;
            if (got > 0)
                data.append(chunk, static_cast<std::size_t>(got));
        }
        return data;
    }
    // Whether the client said goodbye: the next record is the end of the session.
    bool EndsOrderly() {
        char byte;
        ssize_t got;
        do {
            got = gnutls_record_recv(session_, &byte, 1);
        } while (got < 0 && !gnutls_error_is_fatal(static_cast<int>(got)));
        return got == 0;
    }
    void Bye() { gnutls_bye(session_, GNUTLS_SHUT_WR); }
    // The name the client asked for (server name indication); empty when none.
    std::string RequestedName() const {
        char name[256];
        std::size_t size = sizeof name;
        unsigned type = 0;
        if (gnutls_server_name_get(session_, name, &size, &type, 0) < 0)
            return {};
        return std::string(name, size);
    }

private:
    gnutls_session_t session_ = nullptr;
    gnutls_anon_server_credentials_t anon_ = nullptr;
    gnutls_certificate_credentials_t certificate_ = nullptr;
    bool loaded_ = true;
};

// A TLS server for one client: the handshake, then a script on the session.
inline ThreadedPeer::Script
ServeTls(TlsServerIdentity identity,
         std::function<void(TlsServerSession&, int fd, ThreadedPeer&)> then) {
    return [identity = std::move(identity), then = std::move(then)](int fd, ThreadedPeer& peer) {
        TlsServerSession session(fd, identity);
        const std::string failed = session.Handshake();
        if (!failed.empty()) {
            peer.Complain("server handshake: " + failed);
            return;
        }
        then(session, fd, peer);
    };
}

// A pattern of count bytes that shows where a piece went missing or came twice.
inline std::string TlsPattern(std::size_t count, unsigned seed = 0) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251 + seed) & 0xFF);
    return bytes;
}

// The client under test: the whole socket family, connected to a peer on loopback, with its
// TLS events and everything it received recorded.
struct TlsClient {
    explicit TlsClient(const std::string& port, int readSize = 256) {
        log.Attach(socket);
        socket.OnTlsHandshakeDone = [this](TCustomUSocket&, std::uint16_t error,
                                           const std::string& reason) {
            ++handshakesDone;
            handshakeError = error;
            handshakeReason = reason;
        };
        socket.OnSessionClosed = [this](TCustomUSocket&, std::uint16_t error) {
            closed = true;
            closedError = error;
        };
        socket.OnDataAvailable = [this, readSize](TCustomUSocket& sender, std::uint16_t) {
            std::string chunk(static_cast<std::size_t>(readSize), '\0');
            const int got = sender.Receive(chunk.data(), readSize);
            if (got > 0)
                received.append(chunk.data(), static_cast<std::size_t>(got));
        };
        socket.SetAddr("127.0.0.1");
        socket.SetPort(port);
        socket.Connect();
        RunUntil([&] { return socket.State() == wsConnected || closed; });
    }

    // Starts TLS and runs the loop until the handshake ended.
    bool Handshake(const TlsClientSettings& settings) {
        socket.StartTls(settings);
        return RunUntil([&] { return handshakesDone > 0; });
    }
    bool Receives(std::size_t count) {
        return RunUntil([&] { return received.size() >= count || closed; }) &&
               received.size() >= count;
    }
    bool Closes() {
        return RunUntil([&] { return closed; });
    }

    EventLog log;
    TUSocket socket;
    int handshakesDone = 0;
    std::uint16_t handshakeError = 0;
    std::string handshakeReason;
    bool closed = false;
    std::uint16_t closedError = 0;
    std::string received;
};

inline TlsClientSettings Anonymous() {
    TlsClientSettings settings;
    settings.anonymous = true;
    return settings;
}

} // namespace corvex::net::test
