#pragma once
#include "core/notify_overrides.h"
#include "core/program_settings.h"

// The program's settings and the notebook's overrides as a fresh process has
// them, for tests that change them.
inline void resetProgramSettings() {
    ProgramSettings::update([](SettingsValues& s) { s = SettingsValues{}; });
}
inline void resetNotifyOverrides() {
    NotifyOverrides::update([](GlobalOverrides& o) { o = GlobalOverrides{}; });
}
