/*
 * Checks, through ExpectFieldsFitOnScreen, that the user-name fields fit the connection dialog
 * beside its other controls. It also checks that the security group box, its CA-file row and every
 * encryption choice fit the options dialog.
 */
#include "FieldsFit.h"
#include "WindowTestSupport.h"
#include "shell/common/RadioGroup.h"

#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <vector>

namespace corvex::shell::test {
namespace {

TEST(SecurityFieldsWindowTest, TheUserNameFitsTheConnectionDialog) {
    Dialogs dialogs;
    ExpectFieldsFitOnScreen(dialogs.form, {dialogs.form.lblUserName(), dialogs.form.edUserName(),
                                           dialogs.form.Label3(), dialogs.form.Edit3(),
                                           dialogs.form.BitBtn3(), dialogs.form.ListBox1()});
}

TEST(SecurityFieldsWindowTest, TheSecurityBoxFitsTheOptionsDialog) {
    Dialogs dialogs;
    TOption_F& options = dialogs.options;
    std::vector<QWidget*> fields{options.GroupBoxSecurity(), options.edX509CaFile(),
                                 options.btnX509CaBrowse(), options.lblSecurityTypes(),
                                 options.BitBtn1()};
    // Every radio item of rgEncryption is checked, however many the group holds.
    for (int i = 0; i < options.rgEncryption()->Count(); ++i) {
        fields.push_back(options.rgEncryption()->Item(i));
    }
    ExpectFieldsFitOnScreen(options, fields);
}

} // namespace
} // namespace corvex::shell::test
