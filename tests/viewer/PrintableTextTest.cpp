/*
 * Checks PrintableText against a table of byte strings: control bytes come out as backslash
 * escapes, text that decodes as UTF-8 is kept as it is, and bytes that do not decode are taken one
 * at a time as Latin-1.
 */
#include "viewer/PrintableText.h"

#include <gtest/gtest.h>

namespace corvex::viewer::test {
namespace {

TEST(PrintableTextTest, ControlsAreEscapedAndEverythingElseKept) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    for (const Case& c : {
             Case{"plain", "Desk 1 (root) ~\\/", "Desk 1 (root) ~\\/"},
             Case{"C0 and DEL", std::string("a\0b\x1B\x7F", 5), "a\\x00b\\x1B\\x7F"},
             Case{"UTF-8 letters", "B\xC3\xBCro \xE2\x82\xAC \xF0\x9F\x96\xA5",
                  "B\xC3\xBCro \xE2\x82\xAC \xF0\x9F\x96\xA5"},
             Case{"UTF-8 C1", "\xC2\x85\xC2\x9F\xC2\xA0", "\\u0085\\u009F\xC2\xA0"},
             Case{"Latin-1 C1 and letters", "\x9B\xE9\xA0", "\\x9B\xE9\xA0"},
             Case{"cut UTF-8 is Latin-1", "\xC2", "\xC2"},
             Case{"overlong UTF-8 is Latin-1", "\xC0\x9B", "\xC0\\x9B"},
             Case{"surrogate is Latin-1", "\xED\xA0\x80", "\xED\xA0\\x80"},
         }) {
        // SCOPED_TRACE labels any failure with the case's name, so one loop over the table still
        // shows which row went wrong.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrintableText(c.text), c.shown);
    }
}

} // namespace
} // namespace corvex::viewer::test
