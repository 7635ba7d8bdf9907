/*
 * Chooses one notification sound: in batch mode the run's own file, played through to its end;
 * otherwise the override file when the override covers all Vigils, else the Vigil's file, queued.
 */
#include "app/notify_sound.h"

#include "core/notify_overrides.h"
#include "core/run_state.h"
#include "core/vigil.h"
#include "platform/sound.h"

void playNotifySound(const Vigil* vigil) {
    // The run's own sound: it ends before the run does.
    if (runState().batchMode) {
        playSoundFile(runState().batchSoundName);
        return;
    }
    std::string file;
    // The all-Vigils override wins over a Vigil's own file, and applies even when vigil is null.
    if (const GlobalOverrides overrides = NotifyOverrides::current(); overrides.playAllSounds) {
        file = overrides.overrideSoundFile.value_or("");
    } else if (vigil) {
        file = vigil->soundFile().value_or("");
    }
    queueSoundFile(file);
}
