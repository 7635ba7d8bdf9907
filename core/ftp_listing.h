#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_file.h"

// One file of an FTP directory listing (one line of the server's LIST output).
struct FtpListingEntry {
    // 0: only in its own listing; 1: in both listings, time or size differs; 2: in both, the same.
    int32_t state = 0;
    // From the field after the date to the line end, blanks inside kept; a
    // symbolic link's " -> target" is not part of it.
    std::string name;
    time_t time = 0;
    uint64_t size = UINT64_MAX;  // none: a folder of a DOS listing, or no number
};

// The listing forms read:
// - Unix: permissions, link count, owner, group, size, month, day, hh:mm (this
//   year, at hh:mm:30) or a year (at 12:00:00), name; with the link count (or the
//   group) left out, the date is found a field or two earlier.
// - DOS (Windows servers): MM-DD-YY (or YYYY) hh:mm[AM|PM], the size or <DIR>, name.
// Times are local. "total" lines and the entries "." and ".." are no files.

// Parses one line (without its line end) into entry. False for lines that name
// no file: lines of no form above, "total" lines, "." and "..".
// Used by the tests only: the one line read alone, the yardstick for whole listings.
bool parseListingLine(std::string_view line, FtpListingEntry& entry);

// True when a line of the listing file names lookForFile, ignoring case.
// False when the file cannot be opened or no name is given.
bool listingHasFile(const char* path, const char* lookForFile);

// False when the listing has lines and none reads as a file, a folder or a
// "total" line: a form this program does not read, which names no files.
bool listingReadable(const char* path);

// What a comparison of two listings found.
enum ListingCompare {
    ListingUnchanged = 0,
    ListingChanged = 1,
    ListingNotRead = -1,         // the new listing is in no form read here: nothing changed
    ListingCopyUnreadable = -2,  // a listing could not be opened or read: nothing changed
};

// The files of one change list, packed one after the other (time, name, NUL):
// a list costs little more than its names, and less than their listing lines.
class FtpFileList {
public:
    explicit FtpFileList(int32_t state = 0) : state_(state) {}

    // The state of every file in the list (see FtpListingEntry).
    int32_t state() const { return state_; }
    int count() const { return static_cast<int>(count_); }
    // Name of file i (up to a NUL in it), or null when i is out of range.
    const char* name(int i) const;
    // Time of file i, or 0 when i is out of range.
    time_t time(int i) const;

    // Calls visit(name, time) for every file in order.
    template <class Visit>
    void forEach(Visit visit) const {
        const char* at = bytes_.data();
        for (size_t i = 0; i < count_; ++i) {
            time_t t;
            std::memcpy(&t, at, sizeof t);
            const char* name = at + sizeof t;
            visit(name, t);
            at = name + std::strlen(name) + 1;
        }
    }

    void reserve(size_t files, size_t nameBytes);
    void add(std::string_view name, time_t time);

private:
    const char* record(int i) const;

    int32_t state_;
    size_t count_ = 0;
    std::string bytes_;
    std::vector<size_t> marks_;  // where every kMarkEvery-th file begins
};

// The added, removed and changed files found by the last comparison of two
// listings. An FTP Vigil keeps the last one; the FTP details window shows it.
class FtpListingComparison {
public:
    // Compares the new listing with the previous one and replaces the three lists
    // (each ordered by name): files added, removed, and listed in both with another
    // time or size. Names in ignoreNames (exact match) are left out. When
    // lookForFile is given and the new listing holds it (ignoring case), *found is
    // set to true. Returns a ListingCompare; the caller stamps the last-changed
    // time. When either listing cannot be read (failure then says which and why),
    // or the new one is in no form read here, nothing changes. Memory while
    // comparing stays within a small multiple of the two listings' sizes.
    int compareListings(const char* newFile, const char* previousFile,
                        const std::vector<std::string>& ignoreNames,
                        const char* lookForFile = nullptr, bool* found = nullptr,
                        CopyReadFailure* failure = nullptr);
    // False until a comparison could read its new listing.
    bool compared() const { return compared_; }

    int addedCount() const { return added_.count(); }
    int removedCount() const { return removed_.count(); }
    int changedCount() const { return changed_.count(); }
    const FtpFileList& added() const { return added_; }
    const FtpFileList& removed() const { return removed_; }
    const FtpFileList& changed() const { return changed_; }

private:
    FtpFileList added_{0};
    FtpFileList removed_{0};
    FtpFileList changed_{1};
    bool compared_ = false;
};
