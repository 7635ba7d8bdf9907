/*
 * Runs real server programs for tests and gives them scratch folders that are removed with
 * everything in them when the object goes, whole-file helpers and a free loopback port.
 * ChildProcess spawns one program as the leader of its own process group, with chosen output files
 * and environment. Callers start() it, then poll running() or waitForPort() until it listens.
 * stop(), also run by the destructor, ends the whole group with SIGTERM, then SIGKILL once the
 * grace period is over.
 */
#include "support/server_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/net_socket.h"
#include "support/loopback_socket.h"

extern char** environ;

uint16_t findFreePort() {
    // A listener on port 0 makes the system choose an unused port, which is read back from it.
    Socket s = listenOnLoopback(0, 1);
    return localPortOf(s);
}

TempDir::TempDir(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR counts only when set and non-empty; e.g. prefix "tervane-smtp" gives
    // /tmp/tervane-smtp-XXXXXX, and mkdtemp rewrites the six Xs in place, hence the writable copy
    // ending in NUL.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // When mkdtemp fails, path_ stays empty, and the destructor then removes nothing.
    if (mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool writeWholeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // A path that could not be opened also yields false here.
    return static_cast<bool>(out.flush());
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> listFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder gives an empty list through ec, not an exception.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& logFile,
                         const std::string& workDir) {
    ChildOptions options;
    options.outFile = logFile;
    options.workDir = workDir;
    return start(argv, options);
}

bool ChildProcess::start(const std::vector<std::string>& argv, const ChildOptions& options) {
    // A second start while a child is still tracked is refused.
    if (argv.empty() || pid_ > 0) return false;
    std::vector<char*> args;
    // The pointers refer to argv's own strings, so argv must live until posix_spawnp returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::vector<char*> env;
    // Each inherited variable named in unsetEnv is dropped; the rest pass through as they are.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(options.unsetEnv.begin(), options.unsetEnv.end(), name) == options.unsetEnv.end())
            env.push_back(*e);
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = options.outFile.empty() ? "/dev/null" : options.outFile;
    // Appending keeps earlier output when a server is started again on the same log.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (options.errFile.empty())
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, options.errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
    // stdin comes from /dev/null, so the child never reads the test's input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!options.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child lead a new group whose id is its pid, which group_ records and
    // stop() signals.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Clearing the mask and resetting every handler undoes signals the test process blocks or
    // ignores, so SIGTERM can take effect.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    pid_ = pid;
    group_ = pid;
    exitStatus_ = -1;
    return true;
}

bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Death by a signal is stored as -1.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return false;
    }
    return true;
}

int ChildProcess::waitForExit(int timeoutMs) {
    const SteadyTime until = deadlineIn(timeoutMs);
    while (running()) {
        // A timeout returns -1, the same value as death by a signal.
        if (msLeft(until) == 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitStatus_;
}

bool ChildProcess::groupAlive() const { return group_ > 0 && kill(-group_, 0) == 0; }

bool ChildProcess::waitForPort(uint16_t port, int timeoutMs) {
    const SteadyTime until = deadlineIn(timeoutMs);
    while (running()) {
        Socket s = openStreamSocket();
        // Each try uses a fresh socket for at most 500 ms; a child that has exited ends the wait
        // with false.
        if (connectWithin(s, loopbackAddress(port), 500) == ConnectOk) return true;
        if (msLeft(until) == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void ChildProcess::stop(int graceMs) {
    if (group_ <= 0) return;
    // The group goes too: servers that fork workers leave them in it.
    kill(-group_, SIGTERM);
    const SteadyTime until = deadlineIn(graceMs);
    while (running() && msLeft(until) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(-group_, SIGKILL);
    // This reaps the leader; running() may already have reaped it and set pid_ to -1.
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
    group_ = -1;
}
