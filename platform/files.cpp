#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>

std::string localPath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

FILE* openFile(const std::string& path, const char* mode) {
    std::string m = mode ? mode : "r";
    m += 'e';  // close-on-exec
    return std::fopen(localPath(path).c_str(), m.c_str());
}

int openDescriptor(const std::string& path, int flags, mode_t mode) {
    return ::open(localPath(path).c_str(), flags | O_CLOEXEC, mode);
}

bool removeFile(const std::string& path) {
    return std::remove(localPath(path).c_str()) == 0;
}

bool fileExists(const std::string& path) {
    return ::access(localPath(path).c_str(), F_OK) == 0;
}

bool fileReadable(const std::string& path) {
    return ::access(localPath(path).c_str(), R_OK) == 0;
}

bool nameTaken(const std::string& path) {
    struct stat st;
    return ::lstat(localPath(path).c_str(), &st) == 0;
}

bool createDirectory(const std::string& path) {
    const std::string p = localPath(path);
    if (::mkdir(p.c_str(), 0777) == 0) return true;
    struct stat st;
    return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

// An exclusive flock on fd, kept open with the lock for the rest of the process.
ProcessLock holdLock(int fd) {
    if (fd < 0) return ProcessLock::Unavailable;
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) return ProcessLock::Taken;
    const bool inUse = errno == EWOULDBLOCK;
    ::close(fd);
    return inUse ? ProcessLock::InUse : ProcessLock::Unavailable;
}

}  // namespace

ProcessLock lockForProcess(const std::string& path) {
    // The folder itself is the lock: a lock file can be deleted (or replaced)
    // under its holder, and the next process would lock the new one.
    const std::string folder = folderOf(localPath(path));
    const ProcessLock onFolder =
        holdLock(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (onFolder == ProcessLock::InUse) return onFolder;
    // The lock file keeps out earlier versions, which lock only it, and serves
    // where the folder cannot be locked (flock on a folder of a network mount).
    int fd = openDescriptor(path, O_RDWR | O_CREAT);
    // A folder the user may only read still has its lock file from earlier runs.
    if (fd < 0) fd = openDescriptor(path, O_RDONLY);
    const ProcessLock onFile = holdLock(fd);
    if (onFile == ProcessLock::InUse) return onFile;
    return onFolder == ProcessLock::Taken ? onFolder : onFile;
}

namespace {
void dropLineEnd(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}
}  // namespace

bool readLine(FILE* file, std::string& line, size_t maxKept) {
    line.clear();
    if (!file) return false;
    bool read = false, cut = false;
    for (int c; (c = getc_unlocked(file)) != EOF;) {
        read = true;
        if (c == '\n') break;
        if (line.size() < maxKept)
            line += static_cast<char>(c);
        else
            cut = true;
    }
    if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
    return read;
}

bool readLine(std::istream& in, std::string& line) {
    line.clear();
    if (!std::getline(in, line)) return false;
    dropLineEnd(line);
    return true;
}

bool dropByteOrderMark(std::string& firstLine) {
    // Editors that add a mark to a file that has one already leave a run of them.
    size_t marks = 0;
    while (firstLine.compare(marks, 3, "\xEF\xBB\xBF") == 0) marks += 3;
    firstLine.erase(0, marks);
    return marks > 0;
}

namespace {

// Between a file's name and the six characters that make its temporary name unique.
const char* const kTemporaryInfix = ".tmp-";

// The file a chain of symbolic links ends at (which need not exist yet).
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        const std::string next(target, static_cast<size_t>(n));
        path = next.front() == '/' ? next : folderOf(path) + next;
    }
    return path;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void removeLeftoverTemporaries(const std::string& path) {
    const std::string target = followLinks(localPath(path));
    const std::string folder = folderOf(target);
    const std::string prefix = target.substr(folder.size()) + kTemporaryInfix;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            ::unlink((folder + name).c_str());
    }
    ::closedir(dir);
}

namespace {

// A stream over fd; fd is closed when none could be made.
FILE* streamOf(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

// write() fills file, which is then put on disk (a pipe or a device takes no
// flush: EINVAL) and closed. False with errno set when anything failed.
bool fillAndClose(FILE* file, const std::function<bool(FILE*)>& write) {
    bool ok = write(file) && std::fflush(file) == 0 && std::ferror(file) == 0;
    ok = ok && (::fsync(::fileno(file)) == 0 || errno == EINVAL);
    int error = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    errno = error;
    return ok;
}

// A new file beside target, of a name of its own (another process saving the same
// file at once must not write into this one's), made with mode less the umask.
int createTemporary(const std::string& target, mode_t mode, std::string& name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    for (int tries = 0; tries < 100; ++tries) {
        name = target + kTemporaryInfix;
        for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

enum class Replaced { Done, Failed, NoNewFile, NotKept };

// write() fills a new file beside target, which is put on disk and renamed over
// target; the folder is then put on disk too. The new file takes an existing
// target's owner, group and mode where this process may set them (root may: a run
// by root must not take a user's file); with mustKeep, nothing is replaced where
// it could not.
Replaced replaceTarget(const std::string& target, const std::function<bool(FILE*)>& write, mode_t newFileMode,
                       bool mustKeep) {
    std::string temporary;
    const int fd = createTemporary(target, newFileMode, temporary);
    if (fd < 0) return Replaced::NoNewFile;
    struct stat old, now;
    if (::stat(target.c_str(), &old) == 0) {
        // The owner first: a change of owner may clear bits of the mode.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        ::fchmod(fd, old.st_mode & 07777);
        if (mustKeep && (::fstat(fd, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid ||
                         (now.st_mode & 07777) != (old.st_mode & 07777))) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return Replaced::NotKept;
        }
    }
    FILE* file = streamOf(fd, "wb");
    bool ok = file && fillAndClose(file, write);
    int error = errno;
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = error;
        return Replaced::Failed;
    }
    syncFolder(folderOf(target));
    return Replaced::Done;
}

}  // namespace

bool replaceFile(const std::string& path, const std::function<bool(FILE*)>& write) {
    return replaceTarget(followLinks(localPath(path)), write, 0600, false) == Replaced::Done;
}

bool publishFile(const std::string& path, const std::function<bool(FILE*)>& write) {
    const std::string local = localPath(path);
    struct stat st;
    const bool exists = ::stat(local.c_str(), &st) == 0;
    if (!exists || S_ISREG(st.st_mode)) {
        // Readers never see it half written.
        const Replaced replaced = replaceTarget(followLinks(local), write, 0666, true);
        if (replaced == Replaced::Done) return true;
        if (replaced == Replaced::Failed || !exists) return false;
    }
    // A pipe or a device, or a file its replacement would take from its readers,
    // or one in a folder where only its own files may be written.
    FILE* file = streamOf(openDescriptor(local, O_WRONLY | O_TRUNC), "wb");
    return file && fillAndClose(file, write);
}

FILE* createNewFile(const std::string& path) {
    return streamOf(openDescriptor(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600), "wb");
}

FileContent probeFile(const std::string& path, int* error) {
    const int fd = openDescriptor(path, O_RDONLY | O_NONBLOCK);
    int why = 0;
    FileContent content;
    if (fd < 0) {
        why = errno;
        content = why == ENOENT || why == ENOTDIR ? FileContent::Missing : FileContent::Unreadable;
    } else {
        char byte;
        ssize_t got;
        do got = ::read(fd, &byte, 1);
        while (got < 0 && errno == EINTR);
        why = got < 0 ? errno : 0;
        content = got < 0 ? FileContent::Unreadable : got == 0 ? FileContent::Empty : FileContent::Readable;
        ::close(fd);
    }
    if (error) *error = why;
    return content;
}

bool flushFileSystem(const std::string& path) {
    const int fd = openDescriptor(path, O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::syncfs(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}
