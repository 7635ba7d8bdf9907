#include "net/http_reply_stream.h"

#include <algorithm>

#include "net/http_head.h"
#include "platform/ascii_text.h"

namespace {

// A chunk size or trailer line longer than this is no framing of ours to follow.
constexpr size_t kMaxChunkLine = 4096;

// The size a chunk size line announces (hex digits, then perhaps ";extensions"), or
// -1 when it starts with none or more than 15.
int64_t chunkSize(std::string_view line) {
    int64_t size = 0;
    size_t digits = 0;
    for (char c : line) {
        const int digit = hexDigitValue(c);
        if (digit < 0) break;
        if (++digits > 15) return -1;
        size = size * 16 + digit;
    }
    return digits == 0 ? -1 : size;
}

}  // namespace

HttpReplyStream::Progress HttpReplyStream::take(std::string_view data, std::string& store) {
    if (phase_ != Phase::Interim) return phase_ == Phase::Head ? head(data, store) : body(data, store);
    pending_.append(data);
    const InterimReplies interim = interimReplies(pending_);
    pending_.erase(0, interim.length);
    if (!interim.settled) return pending_.size() > kMaxReplyHead ? Progress::Broken : Progress::More;
    const std::string real = std::move(pending_);
    pending_.clear();
    if (!hasStatusLine(real)) {  // no head to tell its end: all of it until the close
        phase_ = Phase::UntilClose;
        return body(real, store);
    }
    phase_ = Phase::Head;
    return head(real, store);
}

HttpReplyStream::Progress HttpReplyStream::head(std::string_view data, std::string& store) {
    const size_t before = head_.size();
    head_.append(data.substr(0, kMaxReplyHead - std::min(before, kMaxReplyHead)));
    // Only the bytes new here, and the two before them, may complete the empty line.
    const size_t from = before > 2 ? before - 2 : 0;
    size_t end = std::string::npos;
    if (const size_t lf = head_.find("\n\n", from); lf != std::string::npos) end = lf + 2;
    if (const size_t crlf = head_.find("\n\r\n", from); crlf != std::string::npos) end = std::min(end, crlf + 3);
    if (end == std::string::npos) {
        store.append(data);
        // A head not ended within its bound ends with the server's close.
        if (head_.size() >= kMaxReplyHead) {
            phase_ = Phase::UntilClose;
            head_.clear();
        }
        return Progress::More;
    }
    const size_t headPart = end - before;
    store.append(data.substr(0, headPart));
    const BodyEnd announced = bodyEnd(parseReplyHead(head_.substr(0, end)));
    switch (announced.kind) {
        case BodyEnd::AtClose:
            phase_ = Phase::UntilClose;
            break;
        case BodyEnd::AfterLastChunk:
            phase_ = Phase::Chunked;
            break;
        case BodyEnd::AfterLength:
            // Fails as soon as the head is in, not 64 MiB later.
            if (announced.length > maxBytes_ - std::min<uint64_t>(end, maxBytes_)) return Progress::Broken;
            left_ = announced.length;
            phase_ = left_ == 0 ? Phase::Done : Phase::Length;
            break;
    }
    head_.clear();
    return body(data.substr(headPart), store);
}

HttpReplyStream::Progress HttpReplyStream::body(std::string_view data, std::string& store) {
    switch (phase_) {
        case Phase::UntilClose:
            store.append(data);
            return Progress::More;
        case Phase::Length: {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left_, data.size()));
            store.append(data.substr(0, n));
            left_ -= n;
            if (left_ > 0) return Progress::More;
            phase_ = Phase::Done;
            return Progress::Whole;
        }
        case Phase::Chunked:
            return chunks(data, store);
        default:
            return phase_ == Phase::Done ? Progress::Whole : Progress::More;
    }
}

bool HttpReplyStream::lineIn(std::string_view& data) {
    const size_t lf = data.find('\n');
    line_.append(data.substr(0, lf));
    data.remove_prefix(lf == std::string_view::npos ? data.size() : lf + 1);
    return lf != std::string_view::npos;
}

HttpReplyStream::Progress HttpReplyStream::chunks(std::string_view data, std::string& store) {
    while (!data.empty()) {
        if (part_ == ChunkPart::Data) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left_, data.size()));
            store.append(data.substr(0, n));
            data.remove_prefix(n);
            left_ -= n;
            if (left_ == 0) part_ = ChunkPart::DataEnd;
            continue;
        }
        const bool ended = lineIn(data);
        if (line_.size() > kMaxChunkLine) return Progress::Broken;
        if (!ended) return Progress::More;
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        std::string line;
        line.swap(line_);
        switch (part_) {
            case ChunkPart::Size: {
                const int64_t size = chunkSize(line);
                if (size < 0) return Progress::Broken;
                left_ = static_cast<uint64_t>(size);
                part_ = size == 0 ? ChunkPart::Trailer : ChunkPart::Data;
                break;
            }
            case ChunkPart::DataEnd:
                if (!line.empty()) return Progress::Broken;  // the chunk was longer than it said
                part_ = ChunkPart::Size;
                break;
            case ChunkPart::Trailer:
                if (!line.empty()) break;  // trailer fields are no part of the page
                phase_ = Phase::Done;
                return Progress::Whole;
            case ChunkPart::Data:
                break;
        }
    }
    return Progress::More;
}

bool HttpReplyStream::wholeAtEnd(bool closed, std::string& store) {
    switch (phase_) {
        case Phase::Done:
            return true;
        case Phase::Interim: {
            // Too short to tell: cut short inside an interim head, or a reply
            // stored as it came.
            if (!closed) return false;
            const int code = statusLineCode(std::string_view(pending_).substr(0, pending_.find('\n')));
            if (code >= 100 && code <= 199) return false;
            store.append(pending_);
            pending_.clear();
            return true;
        }
        case Phase::Head:
        case Phase::UntilClose:
            return closed;
        default:
            return false;  // fewer bytes than announced, or no last chunk
    }
}
