/*
 * Reads the head of an HTTP reply held as text, where text that does not begin with "HTTP/" has no
 * head and is all body. walkHead splits the head into lines within the first kMaxReplyHead bytes,
 * and replyBodyOffset, parseReplyHead and interimReplies each build on it. bodyEnd turns a parsed
 * head into where the body ends, using statusLineCode on the first line and headerValue on the
 * others.
 */
#include "net/http_head.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/ascii_text.h"

namespace {

// Walks the lines of a reply head, LF or CR LF ended. Calls visit(line) for the
// status line and each header line; returns the offset after the empty line that
// ends the head, or npos when the text holds no such line. Only the first
// kMaxReplyHead bytes are the head: a server cannot make us split megabytes of
// header lines.
template <typename Visit>
size_t walkHead(std::string_view text, Visit visit) {
    const bool cut = text.size() > kMaxReplyHead;
    if (cut) text = text.substr(0, kMaxReplyHead);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            if (!cut) visit(text.substr(pos));  // a last line without its end
            return std::string_view::npos;
        }
        std::string_view line = text.substr(pos, nl - pos);
        // The CR is dropped before the empty test so that "\r\n\r\n" ends the head too: in
        // "HTTP/1.1 200 OK\r\n\r\nX" the LF at 18 gives 19, the offset of "X".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) return nl + 1;
        visit(line);
        pos = nl + 1;
    }
    return std::string_view::npos;
}

}  // namespace

bool hasStatusLine(std::string_view reply) { return startsWithNoCase(reply, "HTTP/"); }

size_t replyBodyOffset(std::string_view reply) {
    if (!hasStatusLine(reply)) return 0;
    const size_t end = walkHead(reply, [](std::string_view) {});
    // No empty line found means everything is head, so the body starts at the end of the text.
    return end == std::string_view::npos ? reply.size() : end;
}

ReplyHead parseReplyHead(std::string_view reply) {
    ReplyHead head;
    if (!hasStatusLine(reply)) {
        head.hasBody = !reply.empty();
        return head;
    }
    const size_t end = walkHead(reply, [&](std::string_view line) { head.lines.emplace_back(line); });
    // A head ended exactly at the text's end has no body.
    head.hasBody = end != std::string_view::npos && end < reply.size();
    return head;
}

BodyEnd bodyEnd(const ReplyHead& head) {
    BodyEnd end;
    if (head.lines.empty()) return end;
    const int code = statusLineCode(head.lines[0]);
    // The default length 0 makes these replies end right after their head.
    if (code == 204 || code == 304) {
        end.kind = BodyEnd::AfterLength;
        return end;
    }
    if (const std::optional<std::string> codings = headerValue(head, "Transfer-Encoding")) {
        // Only the last coding counts: "gzip, chunked" gives "chunked". Any Transfer-Encoding,
        // chunked or not, wins over Content-Length.
        const size_t comma = codings->rfind(',');
        const size_t from = comma == std::string::npos ? 0 : comma + 1;
        const std::string_view last = trimmed(std::string_view(*codings).substr(from));
        if (equalsNoCase(last, "chunked")) end.kind = BodyEnd::AfterLastChunk;
        return end;
    }
    const std::optional<std::string> length = headerValue(head, "Content-Length");
    // A sign, blank or other non-digit inside the value leaves the end at the close.
    if (!length || length->empty() || length->find_first_not_of("0123456789") != std::string::npos) return end;
    end.kind = BodyEnd::AfterLength;
    // Leading zeros are skipped but one digit always stays: "0042" gives "42", "000" gives "0".
    const size_t first = std::min(length->find_first_not_of('0'), length->size() - 1);
    const std::string_view digits = std::string_view(*length).substr(first);
    // Eighteen digits always fit in uint64_t; longer counts are past any kept reply.
    end.length = digits.size() > 18 ? std::numeric_limits<uint64_t>::max()
                                    : static_cast<uint64_t>(*leadingNumber(digits));
    return end;
}

InterimReplies interimReplies(std::string_view reply) {
    InterimReplies found;
    for (;;) {
        const std::string_view rest = reply.substr(found.length);
        // Only a text that begins, or may yet begin, with "HTTP/" can be a status line.
        if (!startsWithNoCase("HTTP/", rest.substr(0, 5))) break;
        const size_t lineEnd = rest.find('\n');
        // A status line not yet ended cannot be judged, so the result stays unsettled.
        if (lineEnd == std::string_view::npos) return found;
        const int code = statusLineCode(rest.substr(0, lineEnd));
        // A final status, or a line that is no status line, ends the interim replies.
        if (code < 100 || code > 199) break;
        const size_t headEnd = walkHead(rest, [](std::string_view) {});
        // An interim head still open, or longer than kMaxReplyHead, leaves the result unsettled.
        if (headEnd == std::string_view::npos) return found;
        // Each complete 1xx head is skipped and the loop looks at what follows it.
        found.length += headEnd;
    }
    found.settled = true;
    return found;
}

int statusLineCode(std::string_view line) {
    if (!hasStatusLine(line)) return 0;
    // The code follows the first blank, with any further blanks skipped.
    size_t i = line.find(' ');
    if (i == std::string_view::npos) return 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i + 3 > line.size()) return 0;
    int code = 0;
    for (size_t k = i; k < i + 3; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(line[k]))) return 0;
        code = code * 10 + (line[k] - '0');
    }
    // A fourth digit makes it no code: "HTTP/1.1 2000" gives 0, while "HTTP/1.1 304 Not" gives
    // 304.
    if (i + 3 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 3]))) return 0;
    return code;
}

std::optional<std::string> headerValue(const ReplyHead& head, std::string_view name) {
    // Index 0 is the status line; the first matching header wins and later ones are ignored.
    for (size_t i = 1; i < head.lines.size(); ++i) {
        const std::string_view line = head.lines[i];
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (!equalsNoCase(trimmed(line.substr(0, colon)), name)) continue;
        return std::string(trimmed(line.substr(colon + 1)));
    }
    return std::nullopt;
}

