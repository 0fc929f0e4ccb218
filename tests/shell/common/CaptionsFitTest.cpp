#include "qt/ShellTestSupport.h"
#include "shell/common/CertificatePrompt.h"
#include "shell/common/FormStyle.h"
#include "shell/common/PasswordPrompt.h"
#include "shell/common/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// A font the dialogs are given instead of their own; no family keeps their own.
struct FontCase {
    const char* name;
    const char* family;
    int pixelSize;
};

void PrintTo(const FontCase& c, std::ostream* out) {
    *out << c.name;
}

// The caption a control shows; null for widgets without one.
QString Caption(const QWidget& widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        return group->title();
    }
    return {};
}

// What a captioned control needs to show its caption whole, from its font's metrics and the
// style's indicator sizes.
QSize CaptionNeed(const QWidget& widget) {
    const QSize text = QFontMetrics(widget.font()).size(Qt::TextShowMnemonic, Caption(widget));
    const QStyle& style = *widget.style();
    const auto beside = [&](QStyle::PixelMetric width, QStyle::PixelMetric height,
                            QStyle::PixelMetric spacing) {
        return QSize(style.pixelMetric(width, nullptr, &widget) +
                         style.pixelMetric(spacing, nullptr, &widget) + text.width(),
                     std::max(style.pixelMetric(height, nullptr, &widget), text.height()));
    };
    if (qobject_cast<const QCheckBox*>(&widget) != nullptr) {
        return beside(QStyle::PM_IndicatorWidth, QStyle::PM_IndicatorHeight,
                      QStyle::PM_CheckBoxLabelSpacing);
    }
    if (qobject_cast<const QRadioButton*>(&widget) != nullptr) {
        return beside(QStyle::PM_ExclusiveIndicatorWidth, QStyle::PM_ExclusiveIndicatorHeight,
                      QStyle::PM_RadioButtonLabelSpacing);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        const int glyph = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return {text.width() + glyph, std::max(text.height(), button->iconSize().height())};
    }
    return text;
}

// The widget's bounds in its window's coordinates.
QRect InWindow(const QWidget& widget) {
    return {widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()};
}

// Where a group box draws its title, in its window's coordinates.
QRect TitleInWindow(const QGroupBox& group) {
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title = group.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                      QStyle::SC_GroupBoxLabel, &group);
    return title.translated(group.mapTo(group.window(), QPoint(0, 0)));
}

// Every captioned control of a window: as large as its caption needs (by the font metrics
// and by the control's own minimum), inside each of its parents, clear of the titles of the
// group boxes around it and of every other captioned control.
void ExpectCaptionsFit(QWidget& window) {
    std::vector<QWidget*> captioned;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!Caption(*widget).isNull() && widget->isVisible()) {
            captioned.push_back(widget);
        }
    }
    ASSERT_FALSE(captioned.empty());
    for (QWidget* widget : captioned) {
        const std::string name = widget->metaObject()->className() + std::string(" \"") +
                                 Caption(*widget).toStdString() + "\"";
        const QSize need = CaptionNeed(*widget);
        EXPECT_GE(widget->width(), need.width()) << name;
        EXPECT_GE(widget->height(), need.height()) << name;
        EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << name;
        EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << name;
        // Up to its own window: a dialog's owner is a window of its own.
        for (QWidget* parent = widget->parentWidget(); parent != nullptr;
             parent = parent->isWindow() ? nullptr : parent->parentWidget()) {
            EXPECT_TRUE(InWindow(*parent).contains(InWindow(*widget))) << name;
            if (auto* group = qobject_cast<QGroupBox*>(parent)) {
                EXPECT_FALSE(TitleInWindow(*group).intersects(InWindow(*widget))) << name;
            }
        }
        for (QWidget* other : captioned) {
            if (other != widget && !other->isAncestorOf(widget) && !widget->isAncestorOf(other)) {
                EXPECT_FALSE(InWindow(*other).intersects(InWindow(*widget)))
                    << name << " overlaps another control";
            }
        }
    }
}

class CaptionsFitTest : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override {
        if (const FontCase& c = GetParam(); c.family != nullptr) {
            QFont font{QString::fromLatin1(c.family)};
            font.setPixelSize(c.pixelSize);
            dialogs_.form.setFont(font);
            dialogs_.options.setFont(font);
        }
    }

    // Shows a window as the user meets it, at the scale factor of the run.
    void Show(QWidget& window) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, WaitMilliseconds));
        bool scaled = false;
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&scaled);
        if (scaled) {
            EXPECT_EQ(window.devicePixelRatio(), factor);
        }
    }

    Dialogs dialogs_;
};

TEST_P(CaptionsFitTest, ConnectionDialog) {
    TForm1& form = dialogs_.form;
    ASSERT_NO_FATAL_FAILURE(Show(form));
    ExpectCaptionsFit(form);
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // still a fixed frame
    EXPECT_EQ(form.size(), form.minimumSize());
    // No taller than the controls need: the frame grows with the font, not beyond.
    EXPECT_LE(form.ListBox1()->height(),
              std::max(89, 6 * (QFontMetrics(form.ListBox1()->font()).height() + 4)));
}

TEST_P(CaptionsFitTest, OptionsDialog) {
    TOption_F& options = dialogs_.options;
    ASSERT_NO_FATAL_FAILURE(Show(options));
    ExpectCaptionsFit(options);
    EXPECT_EQ(options.minimumSize(), options.maximumSize());
    EXPECT_EQ(options.size(), options.minimumSize());
    for (int i = 0; i < options.rgEncoding()->Count(); ++i) {
        EXPECT_TRUE(options.rgEncoding()->Item(i)->isVisible()) << i;
    }
    // The SOCKS box's fields, which have no caption of their own: inside the box and clear
    // of its title, as large as they ask to be (the combo box shows its longest item), and
    // clear of the captions beside them.
    QGroupBox& socks = *options.GroupBoxSocks();
    EXPECT_TRUE(socks.isVisible());
    for (QWidget* field : std::initializer_list<QWidget*>{
             options.cbSocksVersion(), options.edSocksHost(), options.seSocksPort(),
             options.edSocksUser(), options.edSocksPassword()}) {
        const std::string name = field->metaObject()->className();
        EXPECT_TRUE(field->isVisible()) << name;
        EXPECT_TRUE(InWindow(socks).contains(InWindow(*field))) << name;
        EXPECT_FALSE(TitleInWindow(socks).intersects(InWindow(*field))) << name;
        EXPECT_GE(field->width(), field->sizeHint().width()) << name;
        EXPECT_GE(field->height(), field->minimumSizeHint().height()) << name;
        for (const QLabel* label : socks.findChildren<QLabel*>()) {
            EXPECT_FALSE(InWindow(*label).intersects(InWindow(*field)))
                << name << " overlaps " << label->text().toStdString();
        }
    }
}

// The password prompt: its question whole, and its title whole in the window manager's title
// bar beside the bar's icon and three buttons (each at least a text line high and square).
TEST_P(CaptionsFitTest, PasswordPrompt) {
    const std::unique_ptr<QInputDialog> prompt =
        PasswordPrompt(&dialogs_.form, QStringLiteral("desktop.example.org:5901"));
    ASSERT_NO_FATAL_FAILURE(Show(*prompt));
    ExpectCaptionsFit(*prompt);
    EXPECT_EQ(prompt->minimumSize(), prompt->maximumSize()); // a fixed frame
    QFont title = prompt->font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    EXPECT_GE(prompt->width(),
              metrics.horizontalAdvance(prompt->windowTitle()) + 4 * metrics.height());
}

// The certificate prompts, for a certificate with every problem and long names: every line
// and button whole, and the title whole in the title bar.
TEST_P(CaptionsFitTest, CertificatePrompts) {
    const std::string fingerprint =
        "0F:1E:2D:3C:4B:5A:69:78:87:96:A5:B4:C3:D2:E1:F0:0F:1E:2D:3C:4B:5A:69:78:87:96:A5:B4:"
        "C3:D2:E1:F0";
    const net::TlsPeerCertificate certificate{
        .subject = "CN=desktop.example.org,OU=Remote Desktops,O=Example Organisation,C=GB",
        .issuer = "CN=Example Organisation Issuing Authority 2,O=Example Organisation,C=GB",
        .notBefore = "2026-12-01 00:00:00 UTC",
        .notAfter = "2027-12-01 00:00:00 UTC",
        .sha256Fingerprint = fingerprint,
        .problems = net::certUnknownIssuer | net::certNameMismatch | net::certExpired |
                    net::certNotYetValid | net::certRevoked | net::certInvalid};
    for (const QString& stored : {QString(), QString::fromStdString(fingerprint).toLower()}) {
        CertificatePrompt prompt(&dialogs_.form,
                                 {"desktop.example.org", 5901, certificate, stored});
        ASSERT_NO_FATAL_FAILURE(Show(prompt));
        ExpectCaptionsFit(prompt);
        EXPECT_EQ(prompt.minimumSize(), prompt.maximumSize());
        EXPECT_GE(prompt.width(), TitleBarWidth(prompt));
    }
}

// A status line, whatever line breaks it holds, takes one text row of the list.
TEST_P(CaptionsFitTest, EveryStatusLineIsOneTextRowHigh) {
    TForm1& form = dialogs_.form;
    ASSERT_NO_FATAL_FAILURE(Show(form));
    const QString lines[] = {"no authentication is needed", "Server Support Version:RFB 003.008\n",
                             "Error 10054 in function send\r\nConnection reset by peer"};
    for (const QString& line : lines) {
        form.AddStatus(line);
    }
    QListWidget& list = *form.ListBox1();
    const QFontMetrics metrics(list.font());
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_EQ(list.item(i)->text(), lines[i]); // kept as reported
        const QRect row = list.visualItemRect(list.item(i));
        EXPECT_GE(row.height(), metrics.height()) << i;
        EXPECT_LT(row.height(), metrics.height() + metrics.lineSpacing()) << i;
        EXPECT_EQ(row.height(), list.visualItemRect(list.item(0)).height()) << i;
    }
    // The list shows several rows at once, as it does at the described size, even with a
    // horizontal scroll bar for the long lines.
    EXPECT_GE(list.viewport()->height(), 4 * list.visualItemRect(list.item(0)).height());
}

const FontCase Fonts[] = {
    {"TheDialogsOwnFont", nullptr, 0},
    {"DejaVuSans", "DejaVu Sans", 12},
    {"LargerDejaVuSans", "DejaVu Sans", 20},
    {"LargerSerif", "DejaVu Serif", 24},
};

INSTANTIATE_TEST_SUITE_P(Fonts, CaptionsFitTest, ::testing::ValuesIn(Fonts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::shell::test
