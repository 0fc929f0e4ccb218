#include "FieldsFit.h"
#include "WindowTestSupport.h"
#include "shell/common/RadioGroup.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <vector>

namespace corvex::shell::test {
namespace {

// Every encoding, Auto among them, the JPEG quality and "Lossless" fit the options dialog's
// format box, under the window manager.
TEST(EncodingFieldsWindowTest, EncodingsAndQualityFitTheOptionsDialog) {
    Dialogs dialogs;
    TOption_F& options = dialogs.options;
    std::vector<QWidget*> fields{options.GroupBox1(),   options.chkBitColor(), options.seQuality(),
                                 options.chkLossless(), options.GroupBox2(),   options.BitBtn1()};
    for (int i = 0; i < options.rgEncoding()->Count(); ++i) {
        fields.push_back(options.rgEncoding()->Item(i));
    }
    ExpectFieldsFitOnScreen(options, fields);
}

} // namespace
} // namespace corvex::shell::test
