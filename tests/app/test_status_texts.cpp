/*
 * Checks the fixed status-text table by index, and the mapping of numeric codes to texts and
 * icons: the range that shares one text, the fallback for codes nobody knows, and the form that
 * adds the server's own words.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/status_texts.h"
#include "core/vigil.h"

namespace {
// Turns the SimpleString into a std::string so that EXPECT_EQ compares the characters and not the
// pointers.
std::string text(const SimpleString& s) { return s.text(); }
}  // namespace

TEST(StatusTexts, TableAndCodes) {
    // This is an ASSERT and not an EXPECT, so the reads up to index 31 below happen only when all
    // 32 entries exist.
    ASSERT_EQ(kStatusTextCount, 32);
    EXPECT_STREQ(statusTexts[0], "Initializing...");
    EXPECT_STREQ(statusTexts[1], " ");
    EXPECT_STREQ(statusTexts[15], "FTP Error - File Unavailable");
    EXPECT_STREQ(statusTexts[22],
                 "This document has been permanently moved.  Would you like to change the Vigil to go to the "
                 "new location?");
    EXPECT_STREQ(statusTexts[28],
                 "Not authorized.  You need to provide a user name and password for this page.");
    EXPECT_STREQ(statusTexts[31], "The web server had an error");

    EXPECT_EQ(text(statusText(1032)), "Changed!");
    EXPECT_EQ(text(statusText(1041)), "Could not resolve host name.");
    EXPECT_EQ(text(statusText(1078)), "Bad get.  Contact programmer");
    EXPECT_EQ(text(statusText(1039)), "Error");
    // The FTP failures, both ends included; everything else is "No change".
    EXPECT_EQ(text(statusText(1124)), "Error");
    EXPECT_EQ(text(statusText(1600)), "Error");
    EXPECT_EQ(text(statusText(1724)), "Error");
    // The codes just outside the 1124–1724 range, and zero or negative codes, all fall back to "No
    // change".
    for (int code : {1033, 1043, 1044, 1074, 1076, 1123, 1725, 0, -1})
        EXPECT_EQ(text(statusText(code)), "No change") << code;
    // The server's words, where a check kept them, say which reply a shared text stands for.
    EXPECT_EQ(text(statusText(1082, "500 Unable to connect")), "The proxy had an error: 500 Unable to connect");
    EXPECT_EQ(text(statusText(2024 + 503, "503 Service Temporarily Unavailable")),
              "HTTP error 503 Service Temporarily Unavailable");
    // The code 2024 + 503 = 2527 alone gives only "HTTP error 503".
    EXPECT_EQ(text(statusText(2024 + 503)), "HTTP error 503");  // after a load

    EXPECT_EQ(statusIcon(1654), IconId::Error);
    EXPECT_EQ(statusIcon(1655), IconId::Normal);
    EXPECT_EQ(statusIcon(1080), IconId::SiteProblem);
    EXPECT_EQ(statusIcon(1042), IconId::Normal);
    EXPECT_EQ(kindIcon(VigilKind::Gopher), IconId::Gopher);
    // kindIcon also takes a plain int; 7 gives the Program icon.
    EXPECT_EQ(kindIcon(7), IconId::Program);
}
