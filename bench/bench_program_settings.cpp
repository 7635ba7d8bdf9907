// Reading and writing VGW.INI with every key the program keeps set, the way a
// window reads it at its start and writes it at its close.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/program_settings.h"

namespace {

// Sets every key the settings keep, so that load and save both handle a full profile.
void setEveryKey(SettingsValues& s) {
    s.font = {true, "DejaVu Sans", 10, true, false, false, true, false};
    s.foreground = {true, 10, 20, 30};
    s.background = {true, 200, 210, 220};
    s.mainWindow = {true, true, 30, 40, 900, 600};
    for (WindowPlacement* w : {&s.globSettings, &s.importWindow, &s.newWeb, &s.newFtp, &s.newGopher})
        *w = {true, true, 50, 60, 400, 300};
    s.hasFtpDetailsPlace = true;
    s.ftpDetailsX = s.ftpDetailsY = 70;
    s.smtpHost = "mail.example.org";
    s.defEmail = s.userEmail = "me@example.org";
    s.hasFtpClient = s.hasFtpParams = s.hasWebClient = s.hasWebParams = s.hasGopherClient = s.hasGopherParams = true;
    s.ftpClient = s.webClient = s.gopherClient = "xdg-open";
    s.ftpParams = s.webParams = s.gopherParams = "%URL";
    s.useHttpProxy = s.httpProxyNeeds = true;
    s.httpProxyHost = "proxy.example.org";
    s.httpProxyPort = 3128;
    s.httpProxyUser = "me";
    s.httpProxyPass = "secret";
    s.hasFtpUser = s.hasFtpPassword = true;
    s.ftpUser = "anonymous";
    s.ftpPassword = "me@example.org";
    s.defCmd = "notify-send %desc";
    s.defSoundFile = "/usr/share/sounds/bell.wav";
}

// A data folder holding a VGW.INI with every key.
struct ProfileFolder {
    ProfileFolder() {
        char pattern[] = "/tmp/bench_program_settings_XXXXXX";
        // mkdtemp fills in the X's in place. Moving into the new folder makes "VGW.INI" name a
        // file there, and any failure aborts because no timing would mean anything.
        if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
        // The values go into the program settings first, so the save writes a file holding every
        // key.
        ProgramSettings::update(setEveryKey);
        if (!ProgramSettings::save("VGW.INI")) std::abort();
    }
};

// A function-local static, so the folder and its file are made once, by whichever benchmark runs
// first, and both then use them.
void profileFolder() {
    static ProfileFolder folder;
}

void BM_LoadProfile(benchmark::State& state) {
    profileFolder();
    // DoNotOptimize keeps each load's result, so the read is not dropped.
    for (auto _ : state) benchmark::DoNotOptimize(ProgramSettings::load("VGW.INI"));
}
BENCHMARK(BM_LoadProfile)->Unit(benchmark::kMicrosecond);

void BM_SaveProfile(benchmark::State& state) {
    profileFolder();
    // Each pass rewrites the same VGW.INI, which the load benchmark reads as well.
    for (auto _ : state) benchmark::DoNotOptimize(ProgramSettings::save("VGW.INI"));
}
BENCHMARK(BM_SaveProfile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
