/*
 * Thin wrappers over the platform layer that write a trace line for each program start and tone
 * they hand on.
 */
#include "core/os_wrappers.h"

#include <string>

#include "platform/process.h"
#include "platform/tone.h"
#include "platform/trace.h"

void blankSeparators(std::string& text) {
    for (char& c : text)
        if (c == '|' || c == '\n' || c == '\r') c = ' ';
}

bool runProgram(const char* commandLine) {
    if (!commandLine) return false;
    const std::vector<std::string> args = splitCommandLine(commandLine);
    std::string shown;
    for (const std::string& a : args) {
        if (!shown.empty()) shown += ' ';
        // The quoting is only for the trace line, and startProcess gets the unquoted arguments.
        shown += quoteArgument(a);
    }
    // Only a result above zero counts as started.
    const bool started = startProcess(args) > 0;
    traceLine((started ? "run program: " : "run program failed: ") + shown);
    return started;
}

int playTone(int frequencyHz, int durationMs) {
    traceLine("tone: " + std::to_string(frequencyHz) + " Hz " + std::to_string(durationMs) + " ms");
    soundTone(frequencyHz, durationMs);
    return 1;
}
