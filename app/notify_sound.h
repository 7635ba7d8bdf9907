#pragma once

class Vigil;

// Plays one notification sound. Batch mode plays the "/wav" file and returns when
// it has ended (within a minute); otherwise the override sound file while the sound
// override is for all Vigils, else the Vigil's own sound file (none: nothing is
// played), queued to play away from the caller, who goes on at once. Failures are
// silent.
void playNotifySound(const Vigil* vigil);
