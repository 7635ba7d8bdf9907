#include "core/ftp_listing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/run_state.h"
#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/time_convert.h"

namespace {

constexpr size_t kReadBlock = 256 * 1024;
// A packed list marks where every so many files begin: finding file i reads at
// most that many names.
constexpr size_t kMarkEvery = 64;

// The month its first three letters name, in any case (as monthFromName reads a
// month); -1 for none. A switch, not twelve comparisons: every line of a listing asks.
int listingMonth(std::string_view field) {
    if (field.size() < 3) return -1;
    constexpr auto key = [](char a, char b, char c) {
        return static_cast<unsigned>(static_cast<unsigned char>(a)) << 16 |
               static_cast<unsigned>(static_cast<unsigned char>(b)) << 8 | static_cast<unsigned char>(c);
    };
    switch (key(asciiLower(field[0]), asciiLower(field[1]), asciiLower(field[2]))) {
        case key('j', 'a', 'n'): return 0;
        case key('f', 'e', 'b'): return 1;
        case key('m', 'a', 'r'): return 2;
        case key('a', 'p', 'r'): return 3;
        case key('m', 'a', 'y'): return 4;
        case key('j', 'u', 'n'): return 5;
        case key('j', 'u', 'l'): return 6;
        case key('a', 'u', 'g'): return 7;
        case key('s', 'e', 'p'): return 8;
        case key('o', 'c', 't'): return 9;
        case key('n', 'o', 'v'): return 10;
        case key('d', 'e', 'c'): return 11;
        default: return -1;
    }
}

// The text's leading number as leadingNumber reads it, 0 when there is none,
// held within -INT_MAX..INT_MAX.
int leadingIntOrZero(std::string_view text) {
    return static_cast<int>(std::clamp<long long>(leadingNumber(text).value_or(0), -INT_MAX, INT_MAX));
}

// The broken-down local time of a Unix line's month, day and either hh:mm (this
// year, at hh:mm:30) or a year (at 12:00:00).
std::tm unixListingTime(int month, std::string_view day, std::string_view when) {
    std::tm broken{};
    broken.tm_mon = month;
    broken.tm_mday = leadingIntOrZero(day);
    const size_t colon = when.find(':');
    if (colon != std::string_view::npos) {
        broken.tm_hour = leadingIntOrZero(when.substr(0, colon));
        broken.tm_min = leadingIntOrZero(when.substr(colon + 1));
        broken.tm_sec = 30;
        broken.tm_year = runState().currentYear - 1900;
    } else {
        // Wide arithmetic: a server's "-2147483647" must not overflow the subtraction.
        broken.tm_year = static_cast<int>(std::max<long long>(INT_MIN, leadingIntOrZero(when) - 1900LL));
        broken.tm_hour = 12;
    }
    // Let the zone rules decide summer time, so the time shown later reads as listed.
    broken.tm_isdst = -1;
    return broken;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// The listed size; kNoSize for a folder of a DOS listing or a size that is no number.
constexpr uint64_t kNoSize = UINT64_MAX;
uint64_t listedSize(std::string_view field) {
    if (!allDigits(field) || field.size() > 19) return kNoSize;
    uint64_t size = 0;
    for (char c : field) size = size * 10 + static_cast<uint64_t>(c - '0');
    return size;
}

// What one listing line holds: a file (or folder), a "total" line, a blank line,
// or nothing this program reads.
enum class LineKind { File, Total, Blank, Unknown };
// Whether a reading of a line wants the file's size and time, or its name alone.
enum class Detail { Whole, NameOnly };

struct ListedFile {
    std::string_view name;
    uint64_t size = kNoSize;
    std::tm time{};
};

constexpr size_t kUnixFields = 8;  // the fields before the name in the usual form

// Blank-separated fields of a line, where each begins and ends.
struct Fields {
    std::string_view line;
    size_t count = 0;
    size_t start[kUnixFields + 1] = {};
    size_t end[kUnixFields + 1] = {};

    std::string_view operator[](size_t i) const { return line.substr(start[i], end[i] - start[i]); }
    // The text from field i to the line end, trailing blanks dropped; empty when
    // the line has no field i.
    std::string_view from(size_t i) const {
        if (i >= count) return std::string_view();
        size_t stop = line.size();
        while (line[stop - 1] == ' ') --stop;
        return line.substr(start[i], stop - start[i]);
    }
};

// Up to nine fields: enough to find the name of every form read here.
void splitFields(std::string_view line, Fields& f) {
    f.line = line;
    f.count = 0;
    size_t i = 0;
    const size_t n = line.size();
    while (f.count <= kUnixFields) {
        while (i < n && line[i] == ' ') ++i;
        if (i == n) break;
        f.start[f.count] = i;
        while (i < n && line[i] != ' ') ++i;
        f.end[f.count++] = i;
    }
}

// A month written as its three letters, a day of the month and hh:mm or a year:
// the date of a Unix line, found where a field is missing.
int strictMonth(std::string_view field) { return field.size() == 3 ? listingMonth(field) : -1; }
bool dayOfMonth(std::string_view field) {
    const int day = leadingIntOrZero(field);
    return allDigits(field) && field.size() <= 2 && day >= 1 && day <= 31;
}
bool timeOrYear(std::string_view field) {
    const size_t colon = field.find(':');
    if (colon == std::string_view::npos) return allDigits(field) && field.size() == 4;
    return allDigits(field.substr(0, colon)) && allDigits(field.substr(colon + 1));
}

// The Unix form: permissions, links, owner, group, size, month, day, time or
// year, name. Some servers leave out the link count (or the group): the date is
// then found a field or two earlier. Any other line of nine fields is read in the
// usual places, as it always was.
bool readUnixLine(const Fields& f, ListedFile& out, Detail detail) {
    size_t month = 5;  // where the date begins
    int monthNumber = f.count > kUnixFields ? listingMonth(f[5]) : -1;
    if (monthNumber < 0) {
        for (size_t at : {size_t{4}, size_t{3}}) {
            if (f.count <= at + 3) continue;
            const int m = strictMonth(f[at]);
            if (m >= 0 && dayOfMonth(f[at + 1]) && timeOrYear(f[at + 2])) {
                month = at;
                monthNumber = m;
                break;
            }
        }
        if (month == 5 && f.count <= kUnixFields) return false;
    }
    out.name = f.from(month + 3);
    if (f[0].front() == 'l') {
        const size_t arrow = out.name.find(" -> ");
        if (arrow != std::string_view::npos) out.name = out.name.substr(0, arrow);
    }
    if (detail == Detail::NameOnly) return true;
    out.size = listedSize(f[month - 1]);
    out.time = unixListingTime(monthNumber, f[month + 1], f[month + 2]);
    return true;
}

// The DOS form of Windows servers: "12-12-26  02:52PM  39 name" or, for a
// folder, "<DIR>" in place of the size. Two-digit years below 70 are this century's.
bool readDosLine(const Fields& f, ListedFile& out, Detail detail) {
    if (f.count < 4) return false;
    const std::string_view date = f[0], clock = f[1], size = f[2];
    if (date.size() != 8 && date.size() != 10) return false;
    if (date[2] != '-' || date[5] != '-' || !allDigits(date.substr(0, 2)) || !allDigits(date.substr(3, 2)) ||
        !allDigits(date.substr(6)))
        return false;
    std::string_view hhmm = clock;
    bool pm = false, am = false;
    if (hhmm.size() > 2) {
        const std::string_view half = hhmm.substr(hhmm.size() - 2);
        pm = equalsNoCase(half, "PM");
        am = equalsNoCase(half, "AM");
        if (pm || am) hhmm.remove_suffix(2);
    }
    const size_t colon = hhmm.find(':');
    if (colon == std::string_view::npos || !allDigits(hhmm.substr(0, colon)) || !allDigits(hhmm.substr(colon + 1)))
        return false;
    if (size != "<DIR>" && !allDigits(size)) return false;
    out.name = f.from(3);
    if (detail == Detail::NameOnly) return true;

    std::tm broken{};
    broken.tm_mon = leadingIntOrZero(date.substr(0, 2)) - 1;
    broken.tm_mday = leadingIntOrZero(date.substr(3, 2));
    const int year = leadingIntOrZero(date.substr(6));
    broken.tm_year = date.size() == 10 ? year - 1900 : year < 70 ? year + 100 : year;
    broken.tm_hour = leadingIntOrZero(hhmm.substr(0, colon)) % (am || pm ? 12 : 24) + (pm ? 12 : 0);
    broken.tm_min = leadingIntOrZero(hhmm.substr(colon + 1));
    broken.tm_isdst = -1;
    out.size = listedSize(size);
    out.time = broken;
    return true;
}

LineKind readListingLine(std::string_view line, Fields& fields, ListedFile& out,
                         Detail detail = Detail::Whole) {
    splitFields(line, fields);
    if (fields.count == 0) return LineKind::Blank;
    if (line.substr(0, 5) == "total") return LineKind::Total;
    const bool read =
        (isDigit(fields[0].front()) && readDosLine(fields, out, detail)) || readUnixLine(fields, out, detail);
    return read ? LineKind::File : LineKind::Unknown;
}

// A line that names a file to compare: not ".", "..", nor "total".
bool isFileLine(LineKind kind, const ListedFile& file) {
    return kind == LineKind::File && file.name != "." && file.name != "..";
}

// The offset from UTC in force at t, in seconds; false when t cannot be shown.
bool utcOffsetAt(time_t t, long& offset) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return false;
    offset = local.tm_gmtoff;
    return true;
}

// The instant of a local clock reading. mktime, left to find summer time itself,
// picks between the two instants of the hour repeated when the clocks go back by
// whatever it converted before, so the same line could give two times. Here a
// repeated reading always gives the earlier instant, and a reading in the hour
// skipped in spring counts with the offset in force before the change.
time_t localMakeTime(std::tm& broken) {
    const TimeConversionLock hold;
    std::tm fields = broken;
    const time_t wall = timegm(&fields);  // the reading counted as if it were UTC
    long before = 0, after = 0;
    if (wall == static_cast<time_t>(-1) || !utcOffsetAt(wall - 86400, before) ||
        !utcOffsetAt(wall + 86400, after)) {
        return std::mktime(&broken);  // out of the zone rules' range
    }
    time_t result = wall - before;
    bool found = false;
    for (const long offset : {before, after}) {
        const time_t candidate = wall - offset;
        long actual = 0;
        if (!utcOffsetAt(candidate, actual) || actual != offset) continue;
        if (!found || candidate < result) result = candidate;
        found = true;
    }
    localtime_r(&result, &broken);
    return result;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month
// 1-12). A day past the month's end counts on into the next month.
long long daysFromCivil(long long year, int month, int day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// mktime can cost microseconds a call (the C library looks at the zone file
// each time), which dominates a large listing. Lines share their days: keep the
// midnight of each day, found with localtime_r, and add the time of day. A day
// that is not 24 hours long (a clock change), and fields out of their usual
// ranges, go through mktime.
class ListingClock {
public:
    ListingClock() {
        const TimeConversionLock hold;
        tzset();
    }

    time_t at(std::tm broken) {
        if (broken.tm_mon < 0 || broken.tm_mon > 11 || broken.tm_mday < 1 || broken.tm_mday > 31 ||
            broken.tm_hour < 0 || broken.tm_hour > 23 || broken.tm_min < 0 || broken.tm_min > 59 ||
            broken.tm_year < -1000 || broken.tm_year > 100000)
            return localMakeTime(broken);
        const long long day = daysFromCivil(1900LL + broken.tm_year, broken.tm_mon + 1, broken.tm_mday);
        auto found = days_.find(day);
        if (found == days_.end()) found = days_.emplace(day, startOfDay(day)).first;
        if (found->second == kIrregular) return localMakeTime(broken);
        return found->second + broken.tm_hour * 3600 + broken.tm_min * 60 + broken.tm_sec;
    }

private:
    static constexpr time_t kIrregular = static_cast<time_t>(-1);

    static long long localSeconds(const std::tm& t) {
        return daysFromCivil(1900LL + t.tm_year, t.tm_mon + 1, t.tm_mday) * 86400 + t.tm_hour * 3600 +
               t.tm_min * 60 + t.tm_sec;
    }

    // The day's midnight, or kIrregular when the day is not 24 hours long.
    static time_t startOfDay(long long day) {
        const time_t today = findMidnight(day);
        const time_t tomorrow = findMidnight(day + 1);
        if (today == kIrregular || tomorrow == kIrregular || tomorrow - today != 86400) return kIrregular;
        return today;
    }

    // The instant whose local time is 00:00:00 of the day, or kIrregular when the
    // offset from UTC differs between that instant and the same clock time in UTC.
    static time_t findMidnight(long long day) {
        const time_t utcMidnight = static_cast<time_t>(day * 86400);
        std::tm local{};
        if (!localtime_r(&utcMidnight, &local)) return kIrregular;
        const time_t candidate = static_cast<time_t>(utcMidnight - (localSeconds(local) - day * 86400));
        if (!localtime_r(&candidate, &local) || localSeconds(local) != day * 86400) return kIrregular;
        return candidate;
    }

    std::unordered_map<long long, time_t> days_;  // midnight of each day seen
};

// Hands out the lines of a file without their line ends (LF or CR LF), reading
// in large blocks; a line longer than a block grows the buffer. A read that
// fails ends the lines; failed() then tells.
class LineReader {
public:
    explicit LineReader(FILE* file) : file_(file), buffer_(kReadBlock) {}

    bool next(std::string_view& line) {
        for (;;) {
            const char* start = buffer_.data() + begin_;
            if (const void* lf = std::memchr(start, '\n', end_ - begin_)) {
                const size_t length = static_cast<const char*>(lf) - start;
                begin_ += length + 1;
                line = trimCarriageReturn(std::string_view(start, length));
                return true;
            }
            if (atEnd_) {
                if (begin_ == end_ || failed_) return false;
                line = trimCarriageReturn(std::string_view(start, end_ - begin_));
                begin_ = end_;
                return true;
            }
            fill();
        }
    }

    // The errno of a read that failed, else 0.
    int failed() const { return failed_; }

private:
    static std::string_view trimCarriageReturn(std::string_view s) {
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        return s;
    }

    void fill() {
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        errno = 0;
        const size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        end_ += got;
        if (got == 0) {
            atEnd_ = true;
            if (std::ferror(file_)) failed_ = errno != 0 ? errno : EIO;
        }
    }

    FILE* file_;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool atEnd_ = false;
    int failed_ = 0;
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

FileHandle openListing(const char* path) {
    return FileHandle(path ? openFile(path, "rb") : nullptr);
}

// A listing read for comparison: its names packed into one text, and per file
// where its name lies, its time and its size. Ordered by name, one file per name.
struct ParsedListing {
    struct File {
        uint32_t start;
        uint32_t length;
        time_t time;
        uint64_t size;
    };
    std::string names;
    std::vector<File> files;

    std::string_view name(const File& f) const { return std::string_view(names).substr(f.start, f.length); }
};

enum class ListingRead { Read, NotAListing, Failed };

// Reads a listing whole. NotAListing when it has lines but none reads as a file,
// a folder or a "total" line (found is then left alone); Failed, with failure
// filled, when the file could not be read, or outgrows the 32-bit offsets (far
// beyond any listing the FTP client stores).
ListingRead readListing(const char* path, FILE* file, ListingClock& clock, ParsedListing& listing,
                        const char* lookForFile, bool* found, CopyReadFailure* failure) {
    listing = ParsedListing();
    auto failed = [&](int error) {
        if (failure) *failure = {path, error};
        return ListingRead::Failed;
    };
    std::string_view line;
    Fields fields;
    ListedFile listed{};
    // The lines first: no more records than lines, each read once.
    size_t lines = 0;
    {
        LineReader reader(file);
        while (reader.next(line)) ++lines;
        if (reader.failed()) return failed(reader.failed());
    }
    std::rewind(file);
    listing.files.reserve(lines);
    bool seen = false, understood = false, other = false;
    LineReader reader(file);
    while (reader.next(line)) {
        const LineKind kind = readListingLine(line, fields, listed);
        understood = understood || kind == LineKind::File || kind == LineKind::Total;
        other = other || kind == LineKind::Unknown;
        if (!isFileLine(kind, listed)) continue;
        if (lookForFile && equalsNoCase(listed.name, lookForFile)) seen = true;
        if (listing.names.size() + listed.name.size() > UINT32_MAX) return failed(EFBIG);
        listing.files.push_back({static_cast<uint32_t>(listing.names.size()),
                                 static_cast<uint32_t>(listed.name.size()), clock.at(listed.time), listed.size});
        listing.names.append(listed.name);
    }
    if (reader.failed()) return failed(reader.failed());
    if (other && !understood) {
        listing = ParsedListing();
        return ListingRead::NotAListing;
    }
    // Order by name, equal names by their place in the listing: the line read last wins.
    std::vector<ParsedListing::File>& files = listing.files;
    std::sort(files.begin(), files.end(), [&](const ParsedListing::File& a, const ParsedListing::File& b) {
        const int order = listing.name(a).compare(listing.name(b));
        return order != 0 ? order < 0 : a.start < b.start;
    });
    size_t kept = 0;
    for (size_t i = 0; i < files.size(); ++i)
        if (i + 1 == files.size() || listing.name(files[i + 1]) != listing.name(files[i])) files[kept++] = files[i];
    files.resize(kept);
    if (seen && found) *found = true;
    return ListingRead::Read;
}

enum ChangeKind { Added, Removed, Changed };

// Both listings are ordered by name: one merge walk finds every difference and
// hands it to visit(kind, name, time), each list in name order. A file listed in
// both is changed when its listed time or its size differs.
template <class Visit>
void walkChanges(const ParsedListing& now, const ParsedListing& before, const std::vector<std::string_view>& ignored,
                 Visit visit) {
    auto isIgnored = [&](std::string_view name) { return std::binary_search(ignored.begin(), ignored.end(), name); };
    size_t a = 0;
    size_t b = 0;
    while (a < now.files.size() || b < before.files.size()) {
        int order;
        if (a == now.files.size()) order = 1;
        else if (b == before.files.size()) order = -1;
        else order = now.name(now.files[a]).compare(before.name(before.files[b]));
        if (order < 0) {
            const ParsedListing::File& f = now.files[a++];
            if (!isIgnored(now.name(f))) visit(Added, now.name(f), f.time);
        } else if (order > 0) {
            const ParsedListing::File& f = before.files[b++];
            if (!isIgnored(before.name(f))) visit(Removed, before.name(f), f.time);
        } else {
            const ParsedListing::File& f = now.files[a++];
            const ParsedListing::File& g = before.files[b++];
            if ((f.time != g.time || f.size != g.size) && !isIgnored(now.name(f)))
                visit(Changed, now.name(f), f.time);
        }
    }
}

}  // namespace

bool parseListingLine(std::string_view line, FtpListingEntry& entry) {
    Fields fields;
    ListedFile file{};
    if (!isFileLine(readListingLine(line, fields, file), file)) return false;
    entry.state = 0;
    entry.name.assign(file.name);
    entry.size = file.size;
    entry.time = localMakeTime(file.time);
    return true;
}

bool listingHasFile(const char* path, const char* lookForFile) {
    if (!lookForFile) return false;
    FileHandle file = openListing(path);
    if (!file) return false;
    LineReader reader(file.get());
    std::string_view line;
    Fields fields;
    ListedFile listed{};
    while (reader.next(line))
        if (readListingLine(line, fields, listed, Detail::NameOnly) == LineKind::File &&
            equalsNoCase(listed.name, lookForFile))
            return true;
    return false;
}

bool listingReadable(const char* path) {
    FileHandle file = openListing(path);
    if (!file) return true;  // nothing to tell: the check that reads it says why
    LineReader reader(file.get());
    std::string_view line;
    Fields fields;
    ListedFile listed{};
    bool other = false;
    while (reader.next(line)) {
        const LineKind kind = readListingLine(line, fields, listed, Detail::NameOnly);
        if (kind == LineKind::File || kind == LineKind::Total) return true;
        other = other || kind == LineKind::Unknown;
    }
    return !other;
}

int FtpListingComparison::compareListings(const char* newFile, const char* previousFile,
                                          const std::vector<std::string>& ignoreNames, const char* lookForFile,
                                          bool* found, CopyReadFailure* failure) {
    auto unreadable = [&](const char* path) {
        if (failure) *failure = {path ? path : "", errno};
        return ListingCopyUnreadable;
    };
    errno = 0;
    FileHandle newListing = openListing(newFile);
    if (!newListing) return unreadable(newFile);
    FileHandle previousListing = openListing(previousFile);
    if (!previousListing) return unreadable(previousFile);

    ParsedListing now;
    ParsedListing before;
    ListingClock clock;
    bool seen = false;
    switch (readListing(newFile, newListing.get(), clock, now, lookForFile, &seen, failure)) {
        case ListingRead::Failed: return ListingCopyUnreadable;
        case ListingRead::NotAListing: return ListingNotRead;
        case ListingRead::Read: break;
    }
    // A reference that reads as no listing holds no files to compare with.
    if (readListing(previousFile, previousListing.get(), clock, before, nullptr, nullptr, failure) ==
        ListingRead::Failed)
        return ListingCopyUnreadable;
    if (seen && found) *found = true;

    std::vector<std::string_view> ignored(ignoreNames.begin(), ignoreNames.end());
    std::sort(ignored.begin(), ignored.end());
    // Sizes first, so that each list takes just the memory it keeps.
    size_t files[3] = {};
    size_t nameBytes[3] = {};
    walkChanges(now, before, ignored, [&](ChangeKind kind, std::string_view name, time_t) {
        ++files[kind];
        nameBytes[kind] += name.size();
    });
    FtpFileList* lists[] = {&added_, &removed_, &changed_};
    for (size_t kind = 0; kind < 3; ++kind) {
        *lists[kind] = FtpFileList(lists[kind]->state());
        lists[kind]->reserve(files[kind], nameBytes[kind]);
    }
    walkChanges(now, before, ignored,
                [&](ChangeKind kind, std::string_view name, time_t time) { lists[kind]->add(name, time); });
    compared_ = true;
    return added_.count() + removed_.count() + changed_.count() > 0 ? ListingChanged : ListingUnchanged;
}

void FtpFileList::reserve(size_t files, size_t nameBytes) {
    bytes_.reserve(files * (sizeof(time_t) + 1) + nameBytes);
    marks_.reserve(files / kMarkEvery + 1);
}

void FtpFileList::add(std::string_view name, time_t time) {
    if (count_ % kMarkEvery == 0) marks_.push_back(bytes_.size());
    char raw[sizeof time];
    std::memcpy(raw, &time, sizeof time);
    bytes_.append(raw, sizeof raw);
    // Readers take names as C strings: a NUL ends the name.
    bytes_.append(name.substr(0, name.find('\0')));
    bytes_.push_back('\0');
    ++count_;
}

const char* FtpFileList::record(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= count_) return nullptr;
    const char* at = bytes_.data() + marks_[static_cast<size_t>(i) / kMarkEvery];
    for (size_t skip = static_cast<size_t>(i) % kMarkEvery; skip > 0; --skip)
        at += sizeof(time_t) + std::strlen(at + sizeof(time_t)) + 1;
    return at;
}

const char* FtpFileList::name(int i) const {
    const char* at = record(i);
    return at ? at + sizeof(time_t) : nullptr;
}

time_t FtpFileList::time(int i) const {
    const char* at = record(i);
    time_t t = 0;
    if (at) std::memcpy(&t, at, sizeof t);
    return t;
}
