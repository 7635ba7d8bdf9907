#include "platform/sound.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "platform/trace.h"

namespace {

const char* const players[] = {"pw-play", "paplay", "aplay"};

std::string outcomeText(const std::string& player, const ProcessOutcome& outcome) {
    switch (outcome.kind) {
    case ProcessOutcome::NotStarted:
        return player + " did not start";
    case ProcessOutcome::Exited:
        return outcome.code == 0 ? "played by " + player
                                 : player + " failed with exit status " + std::to_string(outcome.code);
    case ProcessOutcome::Signalled:
        return player + " ended by signal " + std::to_string(outcome.code);
    case ProcessOutcome::TimedOut:
        return player + " stopped after the time limit";
    case ProcessOutcome::Stopped:
        return player + " stopped as Tervane ends";
    case ProcessOutcome::Lost:
        break;
    }
    return player + " ended unobserved";
}

struct Sound {
    std::string file;
    std::vector<std::string> command;  // the player and the file's path
    int timeoutMs;
};

// The player's command for a sound file; none (said in the trace) when there is
// no such file or no player.
std::optional<Sound> soundFor(const std::string& file, int timeoutMs) {
    if (file.empty()) {
        traceLine("sound: (no file)");
        return std::nullopt;
    }
    const std::string path = localPath(file);
    if (!fileReadable(path)) {
        traceLine("sound: " + file + " (no such file)");
        return std::nullopt;
    }
    std::string player;
    for (const char* name : players) {
        player = findProgram(name);
        if (!player.empty()) break;
    }
    if (player.empty()) {
        traceLine("sound: " + file + " (no player)");
        return std::nullopt;
    }
    // A name starting with '-' would be read as an option.
    return Sound{file, {player, path.front() == '-' ? "./" + path : path}, timeoutMs};
}

bool play(const Sound& sound, const std::atomic<bool>* stop) {
    const std::string& player = sound.command.front();
    const ProcessOutcome outcome = runProcessAndWait(sound.command, sound.timeoutMs, stop);
    traceLine("sound: " + sound.file + " (" + outcomeText(player.substr(folderOf(player).size()), outcome) + ")");
    return outcome.kind == ProcessOutcome::Exited && outcome.code == 0;
}

constexpr size_t kMaxWaitingSounds = 3;

// The sounds of queueSoundFile. Never destroyed: its thread waits on it to the end.
struct SoundQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Sound> waiting;
    bool threadStarted = false;
    bool playing = false;
    std::atomic<bool> stopping{false};
};

SoundQueue& soundQueue() {
    static SoundQueue& queue = *new SoundQueue;
    return queue;
}

void playQueuedSounds() {
    SoundQueue& q = soundQueue();
    std::unique_lock<std::mutex> g(q.lock);
    for (;;) {
        q.changed.wait(g, [&q] { return !q.waiting.empty(); });
        const Sound next = std::move(q.waiting.front());
        q.waiting.pop_front();
        q.playing = true;
        g.unlock();
        play(next, &q.stopping);
        g.lock();
        q.playing = false;
        q.changed.notify_all();
    }
}

}  // namespace

bool playSoundFile(const std::string& file, int timeoutMs) {
    const std::optional<Sound> sound = soundFor(file, timeoutMs);
    return sound && play(*sound, nullptr);
}

void queueSoundFile(const std::string& file, int timeoutMs) {
    const std::optional<Sound> sound = soundFor(file, timeoutMs);
    if (!sound) return;
    SoundQueue& q = soundQueue();
    std::lock_guard<std::mutex> g(q.lock);
    if (q.stopping) return;
    // A player that never ends holds each sound to its time limit: the queue must
    // not grow without end behind it.
    if (q.waiting.size() >= kMaxWaitingSounds) {
        traceLine("sound: " + file + " (dropped: " + std::to_string(q.waiting.size()) + " sounds wait their turn)");
        return;
    }
    if (!q.threadStarted) {
        q.threadStarted = startDetachedThread(playQueuedSounds);
        if (!q.threadStarted) {
            traceLine("sound: " + file + " (no thread to play it)");
            return;
        }
    }
    q.waiting.push_back(*sound);
    q.changed.notify_all();
}

void stopSounds() {
    SoundQueue& q = soundQueue();
    std::unique_lock<std::mutex> g(q.lock);
    q.stopping = true;
    q.waiting.clear();
    // Its player is killed within moments; it must not play on after Tervane.
    q.changed.wait_for(g, std::chrono::seconds(2), [&q] { return !q.playing; });
}
