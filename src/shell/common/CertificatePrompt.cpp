/*
 * Builds the dialog that asks the user about a server certificate from a CertificateQuestion. From
 * top to bottom it shows the problem or changed-certificate lines, a grid of details, one line of
 * advice, and a button row. The buttons depend on question.Changed(). Each button stores its
 * answer in answer_ and then accepts or rejects, and buttons_ holds each button at its answer's
 * enum value. Closing the window without a button leaves answer_ at its initial Cancel. All text
 * goes into plain-text, mouse-selectable labels, and the size is fixed only after every widget is
 * in place.
 */
#include "shell/common/CertificatePrompt.h"

#include "launch/CertificateDecision.h"
#include "shell/common/FormStyle.h"
#include "shell/common/TextConversion.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvex::shell {
namespace {

// One line of text as it is, never taken for markup, whatever a server put in it.
QLabel* Line(const QString& text, QWidget& parent) {
    // The parent owns the label. Plain text makes any tags in a subject or issuer show literally.
    auto* label = new QLabel(text, &parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString ServerNamed(const CertificateQuestion& question) {
    return question.host + QStringLiteral(" port ") + QString::number(question.port);
}

// What is wrong with the certificate, a line for each flaw.
void AddProblems(QVBoxLayout& column, const CertificateQuestion& question, QWidget& parent) {
    // For a changed certificate, launch::ChangedCertificateText supplies the whole text, one label
    // per newline-separated line. The verification problems are then not listed.
    if (question.Changed()) {
        const std::string changed = launch::ChangedCertificateText(
            question.host.toStdString(), question.port, question.storedFingerprint.toStdString(),
            question.certificate.sha256Fingerprint);
        for (const QString& line : QString::fromStdString(changed).split(QLatin1Char('\n')))
            column.addWidget(Line(line, parent));
        return;
    }
    column.addWidget(
        Line(QStringLiteral("The certificate of %1 cannot be verified:").arg(ServerNamed(question)),
             parent));
    // Each problem gets its own indented "- " line under the heading.
    for (const std::string& problem :
         launch::CertificateProblemTexts(question.certificate, question.host.toStdString())) {
        column.addWidget(Line(QStringLiteral("    - ") + QString::fromStdString(problem), parent));
    }
}

// Who the certificate names, who signed it, when it is valid, and (unless the lines above
// show it) its fingerprint.
void AddDetails(QVBoxLayout& column, const CertificateQuestion& question, QWidget& parent) {
    const net::TlsPeerCertificate& certificate = question.certificate;
    auto* grid = new QGridLayout;
    const auto addRow = [&](const QString& name, const QString& value) {
        // Each call appends a new row below those already added, with the name in column 0 and the
        // value in column 1.
        const int row = grid->rowCount();
        grid->addWidget(Line(name, parent), row, 0);
        grid->addWidget(Line(value, parent), row, 1);
    };
    addRow(QStringLiteral("Subject:"), FromServerText(certificate.subject));
    addRow(QStringLiteral("Issuer:"), FromServerText(certificate.issuer));
    addRow(QStringLiteral("Valid:"), QStringLiteral("from %1 to %2")
                                         .arg(QString::fromStdString(certificate.notBefore),
                                              QString::fromStdString(certificate.notAfter)));
    // For a changed certificate the fingerprint already appears in the lines above, so it is left
    // out here.
    if (!question.Changed()) {
        addRow(QStringLiteral("SHA-256 fingerprint:"),
               QString::fromStdString(certificate.sha256Fingerprint));
    }
    // Column 1 takes all the extra width, so the values widen while the names stay narrow.
    grid->setColumnStretch(1, 1);
    column.addLayout(grid);
}

} // namespace

CertificatePrompt::CertificatePrompt(QWidget* owner, const CertificateQuestion& question)
    : QDialog(owner) {
    if (owner != nullptr) {
        setFont(owner->font());
    }
    setWindowTitle(QCoreApplication::applicationName());
    auto* column = new QVBoxLayout(this);
    AddProblems(*column, question, *this);
    // Half a text line of space separates the problems, the details and the advice.
    column->addSpacing(fontMetrics().height() / 2);
    AddDetails(*column, question, *this);
    column->addSpacing(fontMetrics().height() / 2);
    column->addWidget(Line(question.Changed()
                               ? QStringLiteral("Replace the certificate trusted before with this "
                                                "one? Only if you know why it has changed.")
                               : QStringLiteral("Trust it only if this fingerprint is the "
                                                "server's own."),
                           *this));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (question.Changed()) {
        AddButton(*row, CertificateAnswer::Replace, QStringLiteral("Replace"));
    } else {
        AddButton(*row, CertificateAnswer::TrustAlways, QStringLiteral("Trust always"));
        AddButton(*row, CertificateAnswer::ThisTimeOnly, QStringLiteral("This time only"));
    }
    // Cancel is added last and is the only default button. AddButton turns auto-default off on
    // every button, so Enter can only cancel.
    AddButton(*row, CertificateAnswer::Cancel, QStringLiteral("Cancel"))->setDefault(true);
    column->addLayout(row);
    // This must come after every widget is added, because the fixed size is taken from the
    // finished size hint.
    FixSizeWithRoomForTitle(*this);
}

QPushButton* CertificatePrompt::Button(CertificateAnswer answer) const {
    // Offered answers hold a button. The others are still null from the zero-initialised array, so
    // an unoffered answer returns null.
    return buttons_.at(static_cast<std::size_t>(answer));
}

QPushButton* CertificatePrompt::AddButton(QLayout& row, CertificateAnswer answer,
                                          const QString& caption) {
    auto* button = new QPushButton(caption, this);
    // Only "Cancel" answers the Enter key.
    button->setAutoDefault(false);
    // The answer is captured by value. Cancel rejects and every other answer accepts, so exec()
    // returns Accepted only for a non-Cancel choice.
    connect(button, &QPushButton::clicked, this, [this, answer] {
        answer_ = answer;
        if (answer == CertificateAnswer::Cancel) {
            reject();
        } else {
            accept();
        }
    });
    row.addWidget(button);
    // Stored by enum value: TrustAlways 0, ThisTimeOnly 1, Replace 2, Cancel 3.
    buttons_.at(static_cast<std::size_t>(answer)) = button;
    return button;
}

} // namespace corvex::shell
