/*
 * Splits HTML replies into tokens and compares two replies token by token. HtmlTokenCursor walks
 * the text as alternating text runs and tags or comments. In word mode it yields each
 * blank-separated word of a run; otherwise it yields each run as a whole, followed by the tag that
 * ends it. compareReplies runs two word-mode cursors in step over the reply bodies and skips
 * tokens the caller asked to ignore. It stops comparing at the first difference, but drains both
 * sides to note html start and end tags. compareContentFiles loads two saved copies and hands them
 * to compareReplies.
 */
#include "core/html_tokens.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/http_reply.h"
#include "core/text_file.h"
#include "platform/ascii_text.h"

namespace {

const int kIgnoreTags = 0x01;  // the Web Vigil's option: leave every tag out

// Whether a token is an html start or end tag, attributes allowed.
void noteHtmlTag(std::string_view token, bool& start, bool& end) {
    // For "<html>" (size 6): i is 1, the name matches, and the character after it is '>', so start
    // is set. "</HTML lang>" sets end, while "<htmlx>" is rejected because 'x' follows the name.
    if (token.size() < 6 || token[0] != '<') return;
    size_t i = 1;
    const bool closing = token[1] == '/';
    if (closing) ++i;
    if (token.size() < i + 5) return;
    if (!startsWithNoCase(token.substr(i), "html")) return;
    const char after = token[i + 4];
    if (after != '>' && !isSpaceTabOrLineEnd(after)) return;
    (closing ? end : start) = true;
}

// Empty needles are skipped, because find would match an empty needle in every token.
bool containsAny(std::string_view token, const std::vector<std::string_view>& needles) {
    for (std::string_view n : needles)
        if (!n.empty() && token.find(n) != std::string_view::npos) return true;
    return false;
}

// Token equality with CR LF and LF alike (tags and comments may span lines).
bool sameText(std::string_view a, std::string_view b) {
    // If neither token holds a CR, they can only be unequal. Otherwise the CR of each CR LF pair
    // is skipped, so "a\r\nb" equals "a\nb". A lone CR is compared as it is.
    if (a == b) return true;
    if (a.find('\r') == std::string_view::npos && b.find('\r') == std::string_view::npos) return false;
    size_t i = 0, j = 0;
    for (;;) {
        if (i + 1 < a.size() && a[i] == '\r' && a[i + 1] == '\n') ++i;
        if (j + 1 < b.size() && b[j] == '\r' && b[j + 1] == '\n') ++j;
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (a[i] != b[j]) return false;
        ++i;
        ++j;
    }
}

}  // namespace

// Whole-run mode drops the text before the line holding the first '<'; text without any '<' yields
// no tokens.
HtmlTokenCursor::HtmlTokenCursor(std::string_view text, bool wordMode)
    : text_(text), wordMode_(wordMode) {
    if (wordMode_) return;
    // Whole-run mode starts at the line that holds the first '<'.
    const size_t lt = text_.find('<');
    if (lt == std::string_view::npos) {
        done_ = true;
        return;
    }
    const size_t lineStart = text_.rfind('\n', lt);
    pos_ = lineStart == std::string_view::npos ? 0 : lineStart + 1;
}

// Each call first serves the rest of the current run, then the pending tag, and only then scans
// for the next '<'.
bool HtmlTokenCursor::next(std::string_view& token) {
    const char* const base = text_.data();
    const size_t n = text_.size();
    for (;;) {
        if (runPos_ < runEnd_) {
            const char* p = base + runPos_;
            const char* const end = base + runEnd_;
            while (p < end && isSpaceTabOrLineEnd(*p)) ++p;
            if (p < end) {
                const char* word = p;
                if (wordMode_) {
                    while (p < end && !isSpaceTabOrLineEnd(*p)) ++p;
                    token = std::string_view(word, static_cast<size_t>(p - word));
                    runPos_ = static_cast<size_t>(p - base);
                } else {
                    // Whole-run mode returns the run once, leading blanks included, and only when
                    // the run holds a non-blank character.
                    token = text_.substr(runStart_, runEnd_ - runStart_);
                    runPos_ = runEnd_;
                }
                return true;
            }
            runPos_ = runEnd_;
        }
        if (tagEnd_ > tagStart_) {
            token = text_.substr(tagStart_, tagEnd_ - tagStart_);
            tagStart_ = tagEnd_;
            return true;
        }
        if (done_) return false;

        // Next text run and the tag or comment that ends it.
        runStart_ = runPos_ = pos_;
        // memchr is guarded because pos_ may already equal n after the last tag.
        const void* found = pos_ < n ? std::memchr(base + pos_, '<', n - pos_) : nullptr;
        if (!found) {
            done_ = true;
            // Text after the last tag counts in word mode only.
            runEnd_ = wordMode_ ? n : pos_;
            continue;
        }
        const size_t lt = static_cast<size_t>(static_cast<const char*>(found) - base);
        runEnd_ = lt;
        size_t stop = std::string_view::npos;
        if (text_.compare(lt, 4, "<!--") == 0) {
            // Searched from just after the '<', so "<!-->" closes itself.
            const size_t close = text_.find("-->", lt + 1);
            if (close != std::string_view::npos) stop = close + 3;
        } else if (const void* gt = std::memchr(base + lt + 1, '>', n - lt - 1)) {
            stop = static_cast<size_t>(static_cast<const char*>(gt) - base) + 1;
        }
        // The run before the unclosed '<' is still served, because runEnd_ was already set to lt.
        if (stop == std::string_view::npos) {
            done_ = true;  // an unclosed tag or comment is dropped
            continue;
        }
        tagStart_ = lt;
        // pos_ moves past the tag, so the next scan starts at the text that follows it.
        tagEnd_ = pos_ = stop;
    }
}

// Precedence: one side with no token at all, not even an ignored one, gives ContentChanged against
// a side with tokens. Next comes a difference in html start or end tags, and then the token
// comparison.
int compareReplies(std::string_view previousReply, std::string_view newReply, int options,
                   const std::vector<std::string_view>& ignoreTokens) {
    const bool ignoreTags = (options & kIgnoreTags) != 0;
    bool anyIgnore = false;
    for (std::string_view t : ignoreTokens) anyIgnore = anyIgnore || !t.empty();

    // One pass over each body: the compared tokens in step until the first
    // difference, the html tags to the end (a structure change outranks a change).
    struct Side {
        HtmlTokenCursor cursor;
        bool any = false, start = false, end = false;
        // Each side reads only the body, from replyBodyOffset, in word mode.
        explicit Side(std::string_view reply) : cursor(reply.substr(replyBodyOffset(reply)), true) {}
        bool next(std::string_view& token) {
            if (!cursor.next(token)) return false;
            any = true;
            noteHtmlTag(token, start, end);
            return true;
        }
    };
    Side previous(previousReply), next(newReply);
    auto nextKept = [&](Side& side, std::string_view& token) {
        while (side.next(token)) {
            // Word tokens never start with '<', because runs end at '<', so this test drops tags
            // and comments only.
            if (ignoreTags && token[0] == '<') continue;
            if (anyIgnore && containsAny(token, ignoreTokens)) continue;
            return true;
        }
        return false;
    };

    bool changed = false;
    std::string_view a, b;
    for (;;) {
        const bool haveA = nextKept(previous, a);
        const bool haveB = nextKept(next, b);
        if (!haveA || !haveB) {
            // When one side runs out first, the bodies differ; when both end together, they match.
            changed = haveA != haveB;
            break;
        }
        if (!sameText(a, b)) {
            changed = true;
            break;
        }
    }
    std::string_view rest;
    // Both sides are drained so their html start and end flags cover the whole body, even after an
    // early difference.
    while (previous.next(rest)) {
    }
    while (next.next(rest)) {
    }

    // Text against a copy without a word, either way round, is a change.
    if (!previous.any || !next.any) return previous.any == next.any ? ContentUnchanged : ContentChanged;
    if (previous.start != next.start || previous.end != next.end) return ContentStructureDiffers;
    return changed ? ContentChanged : ContentUnchanged;
}

int compareContentFiles(const char* previousPath, const char* newPath, int options,
                        const std::vector<std::string>& ignoreTokens, CopyReadFailure* failure) {
    FileBytes previous, next;
    // The previous copy is opened first, so when both files fail, the failure names the previous
    // one.
    for (auto [copy, path] : {std::pair{&previous, previousPath}, std::pair{&next, newPath}}) {
        if (copy->open(path)) continue;
        if (failure) *failure = {path ? path : "", errno};
        return ContentUnreadable;
    }
    // The views point into ignoreTokens, which outlives the call.
    const std::vector<std::string_view> ignore(ignoreTokens.begin(), ignoreTokens.end());
    return compareReplies(previous.view(), next.view(), options, ignore);
}
