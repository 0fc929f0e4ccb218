/*
 * Drives the certificate question end to end: a connection from the main dialog to a
 * SilentListener stays in its handshake, and each test calls the viewer control's certificate
 * check itself. A PromptAnswer polls for the modal CertificatePrompt, records its lines and
 * buttons and clicks an answer; the tests then read the trust store, the status lines and whether
 * a new viewer window appeared. Other tests cover a session brought back in its window, which
 * refuses without asking, and the prompt's keys.
 */
#include "launch/CertificateStore.h"
#include "qt/ShellTestSupport.h"
#include "shell/common/CertificatePrompt.h"
#include "shell/viewer/SessionEndedBanner.h"
#include "shell/viewer/SessionRecovery.h"
#include "viewer/CorvexVNCViewer.h"

#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// A fingerprint whose every byte is the hex pair given.
std::string FingerprintOf(const char* pair) {
    // The first pair plus 31 more, each after a colon, gives 32 pairs; "11" yields "11:11:...:11".
    std::string text = pair;
    for (int i = 1; i < 32; ++i) {
        text += std::string(":") + pair;
    }
    return text;
}

const std::string Trusted = FingerprintOf("11");
// Two distinct fingerprints, so a test can trust one and present the other.
const std::string Shown = FingerprintOf("AB");

// The two problems become the two reasons listed under the prompt's first line.
net::TlsPeerCertificate SelfSigned(const std::string& fingerprint) {
    return {.subject = "CN=vnc.example,O=Example",
            .issuer = "CN=Example Test Authority",
            .notBefore = "2026-12-01 00:00:00 UTC",
            .notAfter = "2027-12-01 00:00:00 UTC",
            .sha256Fingerprint = fingerprint,
            .problems = net::certUnknownIssuer | net::certNameMismatch};
}

launch::CertificateStore Store() {
    return launch::CertificateStore(launch::CertificateStore::DefaultFile());
}

// Builds a new store on the default file for each lookup and compares only the trust verdict for
// host, port and fingerprint.
launch::StoredTrust StoredFor(int port, const std::string& fingerprint) {
    return Store().Lookup("127.0.0.1", port, fingerprint).trust;
}

// What a certificate prompt showed, and the answer given to it.
struct PromptSeen {
    QStringList lines;
    std::vector<CertificateAnswer> offered;
    bool cancelIsDefault = false;
};

// Answers the next certificate prompt, once it shows, with the button for the answer, and
// keeps what it showed. The prompt runs its own loop, so the answer comes from a timer.
class PromptAnswer {
public:
    explicit PromptAnswer(CertificateAnswer answer) {
        // Fires every 10 ms; until a CertificatePrompt is the visible active modal widget each
        // tick does nothing, so the timer can be armed before the check that raises the prompt.
        timer_.callOnTimeout([this, answer] {
            auto* prompt = dynamic_cast<CertificatePrompt*>(QApplication::activeModalWidget());
            if (prompt == nullptr || !prompt->isVisible()) {
                return;
            }
            // Stopped before clicking so the prompt is answered once and a later prompt is left
            // for another PromptAnswer.
            timer_.stop();
            for (const QLabel* label : prompt->findChildren<QLabel*>()) {
                seen.lines << label->text();
            }
            // Probed in a fixed order, so offered lists the buttons present in this order whatever
            // their layout.
            for (const auto offered :
                 {CertificateAnswer::TrustAlways, CertificateAnswer::ThisTimeOnly,
                  CertificateAnswer::Replace, CertificateAnswer::Cancel}) {
                if (prompt->Button(offered) != nullptr) {
                    seen.offered.push_back(offered);
                }
            }
            seen.cancelIsDefault = prompt->Button(CertificateAnswer::Cancel)->isDefault();
            answered = true;
            // Clicked last: everything above is read while the prompt is still open.
            QTest::mouseClick(prompt->Button(answer), Qt::LeftButton);
        });
        timer_.start(10);
    }

    bool answered = false;
    PromptSeen seen;

private:
    QTimer timer_;
};

// A connection from the dialog to a port that stays in the handshake; the test raises the
// certificate event as the handshake would.
class CertificateQuestionTest : public ::testing::Test {
protected:
    // The listener never answers, so the connection stays in the handshake and first_ records the
    // window it opened.
    void SetUp() override {
        dialogs_.form.show();
        ConnectTo(dialogs_.form, silent_.Port());
        first_ = dialogs_.form.ViewerWindow();
        ASSERT_TRUE(first_);
    }

    // Whether the control of the newest window goes on with this certificate.
    bool Check(const net::TlsPeerCertificate& certificate) {
        // Always the newest window, so after a reconnection the check goes to the new control;
        // accept is an out parameter the handler sets.
        viewer::TCorvexVNCViewer& control = dialogs_.form.ViewerWindow()->Viewer();
        bool accept = false;
        control.OnCertificateCheck(control, certificate, accept);
        return accept;
    }

    // After an answer: whether the connection was made again in a window of its own.
    bool ConnectedAgain() {
        // A reconnection opens a window other than first_; staying on the same one counts as not
        // connected again.
        return WaitUntil([&] {
            TViewer_F* window = dialogs_.form.ViewerWindow();
            return window != nullptr && window != first_;
        });
    }

    int Port() const { return silent_.Port(); }
    TForm1& Form() { return dialogs_.form; }

    SilentListener silent_;
    Dialogs dialogs_;
    // A QPointer becomes null if the window is deleted, so comparisons stay valid after the window
    // closes.
    QPointer<TViewer_F> first_;
};

TEST_F(CertificateQuestionTest, UnknownCertificateIsShownAsSshShowsIt) {
    PromptAnswer answer(CertificateAnswer::Cancel);
    // The first check refuses at once; the prompt is answered later by the timer.
    EXPECT_FALSE(Check(SelfSigned(Shown)));
    ASSERT_TRUE(WaitUntil([&] { return answer.answered; }));

    const QStringList expected = {
        QStringLiteral("The certificate of 127.0.0.1 port %1 cannot be verified:").arg(Port()),
        "    - it is not signed by an authority this computer trusts",
        "    - it is not issued for 127.0.0.1",
        "Subject:",
        "CN=vnc.example,O=Example",
        "Issuer:",
        "CN=Example Test Authority",
        "Valid:",
        "from 2026-12-01 00:00:00 UTC to 2027-12-01 00:00:00 UTC",
        "SHA-256 fingerprint:",
        QString::fromStdString(Shown),
        "Trust it only if this fingerprint is the server's own."};
    // Every label of the prompt in child order, the four-space indent of the reasons included.
    EXPECT_EQ(answer.seen.lines, expected);
    EXPECT_EQ(answer.seen.offered,
              (std::vector{CertificateAnswer::TrustAlways, CertificateAnswer::ThisTimeOnly,
                           CertificateAnswer::Cancel}));
    // Cancel is both offered and the default button, so Enter refuses.
    EXPECT_TRUE(answer.seen.cancelIsDefault);
    EXPECT_TRUE(StatusLines(Form()).contains("The server's certificate cannot be verified"));
}

struct AnswerCase {
    const char* name;
    CertificateAnswer answer;
    launch::StoredTrust stored; // afterwards
    bool connectsAgain;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class CertificateAnswerTest : public CertificateQuestionTest,
                              public ::testing::WithParamInterface<AnswerCase> {};

// The store is written for "Trust always" alone; "This time only" lets the certificate in
// while the program runs, and either connects again at once.
TEST_P(CertificateAnswerTest, EachAnswerHasItsOwnEffect) {
    const AnswerCase& c = GetParam();
    PromptAnswer answer(c.answer);
    // Even Trust always refuses this check: the certificate is taken only by the new connection
    // that follows the answer.
    EXPECT_FALSE(Check(SelfSigned(Shown)));
    ASSERT_TRUE(WaitUntil([&] { return answer.answered; }));

    EXPECT_EQ(StoredFor(Port(), Shown), c.stored);
    if (!c.connectsAgain) {
        // Gives a reconnection time to appear before the test states that none did.
        QTest::qWait(50);
        EXPECT_EQ(Form().ViewerWindow(), nullptr);
        EXPECT_TRUE(StatusLines(Form()).contains("The certificate was not accepted"));
        return;
    }
    ASSERT_TRUE(ConnectedAgain());
    // The new connection takes the same certificate without a prompt, whether it was stored or
    // allowed for this run.
    EXPECT_TRUE(Check(SelfSigned(Shown)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Another certificate is asked about again.
    PromptAnswer another(CertificateAnswer::Cancel);
    // Trusted has never been seen here, so it is new to both the store and the run's allowance.
    EXPECT_FALSE(Check(SelfSigned(Trusted)));
    EXPECT_TRUE(WaitUntil([&] { return another.answered; }));
}

INSTANTIATE_TEST_SUITE_P(Answers, CertificateAnswerTest,
                         ::testing::Values(AnswerCase{"TrustAlways", CertificateAnswer::TrustAlways,
                                                      launch::StoredTrust::Matches, true},
                                           AnswerCase{"ThisTimeOnly",
                                                      CertificateAnswer::ThisTimeOnly,
                                                      launch::StoredTrust::Unknown, true},
                                           AnswerCase{"Cancel", CertificateAnswer::Cancel,
                                                      launch::StoredTrust::Unknown, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CertificateQuestionTest, CertificateTrustedAlwaysIsAcceptedWithoutAQuestion) {
    // TrustAlways returns no value on success; the check then accepts at once and no window is
    // replaced.
    ASSERT_EQ(Store().TrustAlways("127.0.0.1", Port(), Shown), std::nullopt);
    EXPECT_TRUE(Check(SelfSigned(Shown)));
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Form().ViewerWindow(), first_);
}

// A certificate other than the one trusted always shows both fingerprints, and replaces the
// old one only when the user chooses "Replace".
TEST_F(CertificateQuestionTest, ChangedCertificateIsRefusedUnlessReplaced) {
    ASSERT_EQ(Store().TrustAlways("127.0.0.1", Port(), Trusted), std::nullopt);
    PromptAnswer cancelled(CertificateAnswer::Cancel);
    EXPECT_FALSE(Check(SelfSigned(Shown)));
    ASSERT_TRUE(WaitUntil([&] { return cancelled.answered; }));
    // The first three lines name the host and port and both fingerprints, old first.
    EXPECT_EQ(cancelled.seen.lines.mid(0, 3),
              (QStringList{QStringLiteral("The certificate of 127.0.0.1 port %1 is not the one "
                                          "trusted before.")
                               .arg(Port()),
                           QString::fromStdString("Trusted before: SHA-256 " + Trusted),
                           QString::fromStdString("Shown now: SHA-256 " + Shown)}));
    EXPECT_TRUE(cancelled.seen.lines.contains("Replace the certificate trusted before with this "
                                              "one? Only if you know why it has changed."));
    EXPECT_EQ(cancelled.seen.offered,
              (std::vector{CertificateAnswer::Replace, CertificateAnswer::Cancel}));
    EXPECT_TRUE(cancelled.seen.cancelIsDefault);
    // Cancelling leaves the old entry in place.
    EXPECT_EQ(StoredFor(Port(), Trusted), launch::StoredTrust::Matches);
    EXPECT_TRUE(
        StatusLines(Form()).contains("The server's certificate is not the one trusted before"));

    // The refusal ended the first connection, so the test connects again and takes the new window
    // as first_ before replacing.
    ConnectTo(Form(), Port());
    first_ = Form().ViewerWindow();
    PromptAnswer replaced(CertificateAnswer::Replace);
    EXPECT_FALSE(Check(SelfSigned(Shown)));
    ASSERT_TRUE(WaitUntil([&] { return replaced.answered; }));
    // Replace stores Shown as Matches before the reconnection is awaited.
    EXPECT_EQ(StoredFor(Port(), Shown), launch::StoredTrust::Matches);
    ASSERT_TRUE(ConnectedAgain());
    EXPECT_TRUE(Check(SelfSigned(Shown)));
}

// Nothing to recognise it by: refused with the reason, and no question.
TEST_F(CertificateQuestionTest, CertificateWithoutFingerprintIsRefusedWithoutAQuestion) {
    RecordedMessages messages;
    // An empty fingerprint; the refusal comes as a message, captured by RecordedMessages, not as a
    // prompt.
    EXPECT_FALSE(Check(SelfSigned("")));
    ASSERT_TRUE(WaitUntil([&] { return !messages.shown.empty(); }));
    // The reasons are joined on one line and the fingerprint follows after a CRLF; only the start
    // is compared, so the text after the label is not checked.
    EXPECT_TRUE(messages.shown.front().text.startsWith(
        QStringLiteral("The certificate of 127.0.0.1 port %1 cannot be verified: it is not "
                       "signed by an authority this computer trusts; it is not issued for "
                       "127.0.0.1.\r\nSHA-256 fingerprint: ")
            .arg(Port())))
        << messages.shown.front().text.toStdString();
}

// A session brought back in its window asks nothing: a certificate it cannot accept is refused
// over the window, with its fingerprint.
TEST(CertificateRecoveryTest, SessionBroughtBackRefusesWithoutAQuestion) {
    ConnectedSession session(320, 240, "desk");
    ASSERT_TRUE(session.Shown());
    // Armed only to show that no prompt appears: answered stays false.
    const PromptAnswer unasked(CertificateAnswer::Cancel);
    bool accept = true;
    session.Control().OnCertificateCheck(session.Control(), SelfSigned(Shown), accept);
    EXPECT_FALSE(accept);
    // Waits for either outcome, so a window that closed fails the next assertion instead of timing
    // out.
    ASSERT_TRUE(WaitUntil(
        [&] { return !session.window || session.window->Recovery().Banner().isVisible(); }));
    EXPECT_FALSE(unasked.answered);
    ASSERT_TRUE(session.window) << "the window of the session went";
    const QString text = session.window->Recovery().Banner().Text()->text();
    EXPECT_TRUE(text.contains("cannot be verified")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(Shown))) << text.toStdString();
}

// Enter and Escape both answer "Cancel".
TEST(CertificatePromptKeysTest, EnterAndEscapeCancel) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // A fresh prompt per key, with no stored fingerprint.
        CertificatePrompt prompt(nullptr, {"vnc.example", 5901, SelfSigned(Shown), {}});
        prompt.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt, WaitMilliseconds));
        QTest::keyClick(&prompt, key);
        EXPECT_FALSE(prompt.isVisible()) << key;
        // Both keys reject the dialog and leave Answer at Cancel.
        EXPECT_EQ(prompt.result(), QDialog::Rejected) << key;
        EXPECT_EQ(prompt.Answer(), CertificateAnswer::Cancel) << key;
    }
}

} // namespace
} // namespace corvex::shell::test
