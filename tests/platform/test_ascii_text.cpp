#include <gtest/gtest.h>

#include <limits>
#include <string_view>

#include "platform/ascii_text.h"

using namespace std::string_view_literals;

// Trimming takes spaces, tabs and line ends, never a form feed; case folds for ASCII
// letters alone, and every other byte, a NUL too, matches only itself.
TEST(AsciiText, TrimmingAndCaseOfProtocolWords) {
    EXPECT_EQ(trimmed(" \t\r\nLast-Modified : x \r\n"), "Last-Modified : x");
    EXPECT_EQ(trimmed("\fx\v"), "\fx\v");
    EXPECT_EQ(trimmedOf("\f x\t\v", isAsciiSpace), "x");
    EXPECT_TRUE(equalsNoCase("Last-Modified", "LAST-modified"));
    EXPECT_FALSE(equalsNoCase("\xC4", "\xE4"));
    EXPECT_FALSE(equalsNoCase("a\0b"sv, "a\0c"sv));  // no C-string compare stopping at the NUL
    EXPECT_FALSE(startsWithNoCase("ht", "http"));
    EXPECT_TRUE(endsWithNoCase("00000005.MON", ".mon"));
    EXPECT_FALSE(endsWithNoCase("mon", ".mon"));
    EXPECT_EQ(asciiLower('['), '[');
    EXPECT_EQ(hexDigitValue('7') + hexDigitValue('b') + hexDigitValue('F'), 7 + 11 + 15);
    for (char c : {'g', 'G', '/', ':', '@', '`', '\0'}) EXPECT_EQ(hexDigitValue(c), -1) << c;
}

TEST(LeadingNumber, ReadsBlanksSignAndDigitsAndHoldsAtTheLimits) {
    EXPECT_EQ(leadingNumber(" \t+42 min"), 42);
    EXPECT_EQ(leadingNumber("-7x"), -7);
    EXPECT_EQ(leadingNumber("99999999999999999999"), std::numeric_limits<long long>::max());
    EXPECT_EQ(leadingNumber("-9223372036854775808"), std::numeric_limits<long long>::min());
    EXPECT_EQ(leadingNumber("-99999999999999999999"), std::numeric_limits<long long>::min());
    for (const char* none : {"", " ", "-", "+ 5", "min 5"}) EXPECT_FALSE(leadingNumber(none)) << none;
    // What the stricter readers of stored fields build on: the blanks they take,
    // where the digits end, and whether they went past LLONG_MAX.
    const LeadingNumber n = readLeadingNumber("\f-12ab");
    EXPECT_TRUE(n.found && !n.overflow);
    EXPECT_EQ(n.value, -12);
    EXPECT_EQ(n.end, 4u);
    EXPECT_FALSE(readLeadingNumber("\f12", isSpaceOrTab).found);
    EXPECT_FALSE(readLeadingNumber("9223372036854775807").overflow);
    EXPECT_TRUE(readLeadingNumber("-9223372036854775808").overflow);
    EXPECT_TRUE(readLeadingNumber("18446744073709551626").overflow);  // past 2^64 too
}
