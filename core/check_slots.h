#pragma once
#include <cstdint>

#include "platform/owned_mutex.h"

// The limit on checks running at once ("max conn"): the number of running
// checks, read and changed only under the slots' own lock.
class CheckSlots {
public:
    // Takes one slot, waiting until one is free. A slot given back goes to the
    // check that has waited longest: one that gave its slot up for a busy server
    // is not overtaken by the checks a pass starts meanwhile.
    void take();
    // Gives one slot back (a check does this itself when it ends).
    void giveBack();
    // The slots in use now.
    int inUse();
    // The checks waiting for a slot now. Tests only: the one sign that a check
    // waits in take(), which they need before they free a slot.
    int waiting();

private:
    OwnedMutex lock_;
    OwnedCondition freed_;
    int running_ = 0;
    uint64_t nextTurn_ = 0;  // the turn the next waiter draws
    uint64_t serving_ = 0;   // the turn whose waiter takes the next free slot
};

// Never destroyed: detached checks give their slots back while the process ends.
CheckSlots& checkSlots();
