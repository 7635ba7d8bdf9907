#pragma once
#include <climits>
#include <cstddef>
#include <optional>
#include <string_view>

// Small helpers for the ASCII words of protocols, file formats and switches
// ("HTTP/", "Last-Modified", "href", "/hproxy:"), shared by every layer. Case is
// ASCII case alone, whatever the locale: a keyword matches the same way under
// every language's rules, and other bytes only ever match themselves.

// A space or a tab.
inline bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// A space, a tab, a carriage return or a line feed.
inline bool isSpaceTabOrLineEnd(char c) { return isSpaceOrTab(c) || c == '\r' || c == '\n'; }

// A blank as the C library knows one in the C locale: a space, a tab, a line
// feed, a vertical tab, a form feed or a carriage return.
inline bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// text without the bytes at its ends that blank holds for: a view into text,
// good for as long as text is.
template <class Blank>
std::string_view trimmedOf(std::string_view text, Blank blank) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// text without the spaces, tabs, carriage returns and line feeds at its ends.
inline std::string_view trimmed(std::string_view text) { return trimmedOf(text, isSpaceTabOrLineEnd); }

// c in lower case when it is an ASCII capital; any other byte as it is.
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of a hexadecimal digit, of either case; -1 for any other byte.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether text begins with prefix, ignoring ASCII case.
inline bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
    return true;
}

// Whether text ends with suffix, ignoring ASCII case.
inline bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && startsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Whether a and b are the same text, ignoring ASCII case.
inline bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

// The decimal number text starts with: the blanks that blank holds for, a sign,
// digits. found is false when no digit comes ("min 5", "-", ""); end is where the
// digits end. overflow is set when the digits make more than LLONG_MAX (so
// LLONG_MIN itself overflows too); value is then held at LLONG_MAX or LLONG_MIN.
struct LeadingNumber {
    bool found = false;
    bool overflow = false;
    long long value = 0;
    size_t end = 0;
};
inline LeadingNumber readLeadingNumber(std::string_view text, bool (*blank)(char) = isAsciiSpace) {
    size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t first = i;
    unsigned long long size = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        if (i - first < 18) {  // eighteen digits never pass LLONG_MAX
            size = size * 10 + digit;
        } else if (!overflow) {
            overflow = size > (static_cast<unsigned long long>(LLONG_MAX) - digit) / 10;
            if (!overflow) size = size * 10 + digit;
        }
    }
    if (i == first) return LeadingNumber{};
    LeadingNumber n;
    n.found = true;
    n.overflow = overflow;
    n.end = i;
    if (overflow) n.value = negative ? LLONG_MIN : LLONG_MAX;
    else n.value = negative ? -static_cast<long long>(size) : static_cast<long long>(size);
    return n;
}

// The number text starts with, read as the C library's text-to-number
// conversion reads it (strtoll): blanks, a sign, digits, held at the limits of
// long long. None when no digit comes.
inline std::optional<long long> leadingNumber(std::string_view text) {
    const LeadingNumber n = readLeadingNumber(text);
    if (!n.found) return std::nullopt;
    return n.value;
}
