/*
 * Hands out check slots in turn order. Each take() draws a turn and waits until its turn is served
 * and fewer than maxConn() slots run, so a free slot can't jump the queue.
 */
#include "core/check_slots.h"

#include "core/program_settings.h"

void CheckSlots::take() {
    const OwnedLock hold(lock_);
    const uint64_t turn = nextTurn_++;
    freed_.wait(lock_, [&] { return turn == serving_ && running_ < ProgramSettings::maxConn(); });
    ++running_;
    ++serving_;
    freed_.notifyAll();  // the next turn may find a slot free too
}

void CheckSlots::giveBack() {
    {
        const OwnedLock hold(lock_);
        --running_;
    }
    // Waiters are woken after the lock is released. All of them are woken because only the one
    // whose turn is served may go on.
    freed_.notifyAll();
}

int CheckSlots::inUse() {
    const OwnedLock hold(lock_);
    return running_;
}

int CheckSlots::waiting() {
    const OwnedLock hold(lock_);
    return static_cast<int>(nextTurn_ - serving_);
}

CheckSlots& checkSlots() {
    static CheckSlots& slots = *new CheckSlots;
    return slots;
}
