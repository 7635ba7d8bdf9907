#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// An HTTP reply read as it arrives: what of it is stored, and when it is whole.
// Stored is the real reply without the interim 1xx heads before it, and the body
// of a reply sent in chunks without the chunk framing. A reply is whole once the
// body its head announces is in (its Content-Length, the last chunk, none for 204
// and 304), whether or not the server closes; one that announces no end is whole
// when the server closes. Bytes after the announced end are no part of it.
class HttpReplyStream {
public:
    enum class Progress { More, Whole, Broken };

    // maxBytes: the largest reply kept; one whose head announces more is Broken.
    explicit HttpReplyStream(uint64_t maxBytes) : maxBytes_(maxBytes) {}

    // Takes the next bytes received and appends to store what is stored of them.
    // Broken: no page can come of the reply (a chunk size that is no number, an
    // interim head or chunk line without end, too long an announced length).
    Progress take(std::string_view data, std::string& store);

    // When the server closed (closed) or fell silent: whether what came is the
    // whole reply. Bytes held back to tell an interim head go to store.
    bool wholeAtEnd(bool closed, std::string& store);

private:
    enum class Phase { Interim, Head, UntilClose, Length, Chunked, Done };
    enum class ChunkPart { Size, Data, DataEnd, Trailer };

    Progress head(std::string_view data, std::string& store);
    Progress body(std::string_view data, std::string& store);
    Progress chunks(std::string_view data, std::string& store);
    // Collects one chunk framing line; false while its end has not come.
    bool lineIn(std::string_view& data);

    const uint64_t maxBytes_;
    Phase phase_ = Phase::Interim;
    std::string pending_;  // bytes not yet known to be past every interim head
    std::string head_;     // the real reply's head as far as it came
    uint64_t left_ = 0;    // Length: body bytes still to come; Chunked: of this chunk
    ChunkPart part_ = ChunkPart::Size;
    std::string line_;     // a chunk size or trailer line as far as it came
};
