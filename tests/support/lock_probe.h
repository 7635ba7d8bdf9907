#pragma once
#include <thread>

#include "platform/owned_mutex.h"

// Whether a thread that holds nothing could take the lock now (it is let go at once).
inline bool lockFree(OwnedMutex& lock) {
    bool taken = false;
    std::thread([&] {
        taken = lock.lock(0) == 0;
        if (taken) lock.unlock();
    }).join();
    return taken;
}

// Whether the calling thread holds the lock: no other thread may take it, and
// this one may take it again (a hold of the owner's counts).
inline bool lockHeldHere(OwnedMutex& lock) {
    if (lockFree(lock) || lock.lock(0) != 0) return false;
    lock.unlock();
    return true;
}
