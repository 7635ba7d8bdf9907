/*
 * Stateless text helpers: field splitting, a search that ignores case, Base64, a UTF-8 check and
 * line flattening. Each returns a new value and leaves its input unchanged.
 */
#include "core/text_utils.h"

#include "platform/ascii_text.h"

std::vector<std::string> splitString(std::string_view text, char sep, bool skipEmpty) {
    std::vector<std::string> fields;
    size_t start = 0;
    size_t i = 0;
    bool prevWasSep = false;
    for (; i < text.size(); ++i) {
        if (text[i] != sep) {
            prevWasSep = false;
            continue;
        }
        // With skipEmpty, "a,,b" split at ',' gives "a" and "b", because the second comma only
        // moves start past itself. A trailing separator still leaves an empty last field: "a,"
        // gives "a" and "".
        if (skipEmpty && prevWasSep && i != 0) {
            start = i + 1;  // a run of separators counts as one
            continue;
        }
        fields.emplace_back(text.substr(start, i - start));
        start = i + 1;
        prevWasSep = true;
    }
    // Only the last field is cut at a line feed; earlier fields keep any line feed they hold.
    std::string_view rest = text.substr(start < text.size() ? start : text.size());
    const size_t lf = rest.find('\n');
    if (lf != std::string_view::npos) rest = rest.substr(0, lf);
    fields.emplace_back(rest);
    return fields;
}

size_t findNoCase(std::string_view text, std::string_view pattern) {
    if (pattern.size() > text.size()) return std::string_view::npos;
    for (size_t i = 0; i + pattern.size() <= text.size(); ++i)
        if (startsWithNoCase(text.substr(i), pattern)) return i;
    return std::string_view::npos;
}

std::string base64Encode(const void* input, size_t n) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = static_cast<const unsigned char*>(input);
    std::string out;
    out.reserve(4 * ((n + 2) / 3));
    for (size_t i = 0; i < n; i += 3) {
        const unsigned b0 = in[i];
        const unsigned b1 = i + 1 < n ? in[i + 1] : 0;
        const unsigned b2 = i + 2 < n ? in[i + 2] : 0;
        // Missing bytes of the last group count as zero, and their characters become '=': "Ma"
        // (0x4D 0x61) makes v 0x4D6100 and encodes as "TWE=".
        const unsigned v = (b0 << 16) | (b1 << 8) | b2;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < n ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < n ? alphabet[v & 63] : '=';
    }
    return out;
}

bool isUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 could only start overlong two-byte forms, and leads above F4 start values past
        // U+10FFFF.
        if (lead < 0xc2 || lead > 0xf4) return false;
        const size_t length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        const unsigned long lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (i + length > text.size()) return false;
        // The lead keeps its low 7-length bits. "\xC3\xA9" gives 0x03<<6|0x29 = 0xE9, at least
        // 0x80, so it passes; E0 80 80 gives 0, below 0x800, and fails as overlong.
        unsigned long c = lead & (0x7f >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            c = c << 6 | (next & 0x3f);
        }
        if (c < lowest || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
        i += length;
    }
    return true;
}

std::string oneLine(std::string text) {
    // CR and LF are replaced one by one, so a CR LF pair becomes two blanks.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}
