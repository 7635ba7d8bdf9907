/*
 * Sets the run state's year from the clock and its switches from the command line, then puts any
 * proxy host, user and password into the program settings in one update.
 */
#include "core/command_line.h"

#include <string>

#include "core/program_settings.h"
#include "core/run_state.h"
#include "core/text_utils.h"
#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/time_convert.h"

int yearFromClock(std::time_t now) {
    std::tm local{};
    if (!localTime(now, local)) return 1999;
    // Reads the year from the fifth blank-separated word of asctime's layout, e.g. "1973\n" in
    // "Sun Sep 16 01:03:52 1973\n". A word with no leading number gives 0.
    const std::vector<std::string> words = splitString(ascTime(local), ' ', true);
    if (words.size() < 5 || words[4].empty()) return 1999;
    return static_cast<int>(leadingNumber(words[4]).value_or(0));
}

void setCurrentYear() {
    runState().currentYear = yearFromClock(std::time(nullptr));
}

namespace {

// "host", "host:" and "host:port"; 80 unless the port is a number from 1 to 65535.
void takeProxy(const char* hostAndPort, std::string& host, uint16_t& port) {
    const std::string text = hostAndPort;
    const size_t colon = text.find(':');
    // With no colon, substr(0, npos) makes the whole text the host.
    host = text.substr(0, colon);
    port = 80;
    if (colon == std::string::npos) return;
    const std::string digits = text.substr(colon + 1);
    // For example, "proxy:8080x" and "proxy:" keep port 80. "proxy:99999" passes this test but
    // fails the range test below.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    const long long value = *leadingNumber(digits);
    if (value >= 1 && value <= 65535) port = static_cast<uint16_t>(value);
}

}  // namespace

void readSwitches(int argc, const char* const argv[]) {
    RunState& state = runState();
    bool proxyGiven = false;
    std::string proxyHost;
    uint16_t proxyPort = 80;
    const char* user = nullptr;
    const char* pass = nullptr;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg) continue;
        // A switch that takes a value uses it only when a non-null argument follows, so a trailing
        // "/text" does nothing.
        const bool hasNext = i + 1 < argc && argv[i + 1];
        if (equalsNoCase(arg, "/debug")) {
            state.keepOldCacheFiles = true;
        } else if (equalsNoCase(arg, "/text")) {
            if (hasNext) state.textReportName = argv[++i];
        } else if (equalsNoCase(arg, "/html")) {
            if (hasNext) state.htmlReportName = argv[++i];
        } else if (equalsNoCase(arg, "/batch")) {
            state.batchMode = true;
        } else if (equalsNoCase(arg, "/quiet")) {
            state.quietMode = true;
        } else if (equalsNoCase(arg, "/wav")) {
            // The name is not skipped: it is looked at as a switch of its own too.
            if (hasNext) {
                state.batchSoundName = argv[i + 1];
                state.batchSoundExists = fileExists(state.batchSoundName);
            }
        } else if (startsWithNoCase(arg, "/hproxy:")) {
            proxyGiven = true;
            // Skips the eight characters of "/hproxy:". A later /hproxy switch overwrites an
            // earlier one.
            takeProxy(arg + 8, proxyHost, proxyPort);
        } else if (startsWithNoCase(arg, "/huser:")) {
            user = arg + 7;
        } else if (startsWithNoCase(arg, "/hpass:")) {
            pass = arg + 7;
        }
    }

    // Runs once after the loop. A user or password not given keeps its value from the settings.
    ProgramSettings::update([&](SettingsValues& s) {
        if (proxyGiven) {
            s.useHttpProxy = true;
            s.proxyFromCommandLine = true;
            s.httpProxyHost = proxyHost;
            s.httpProxyPort = proxyPort;
        }
        if (user) s.httpProxyUser = user;
        if (pass) s.httpProxyPass = pass;
        // Tests the combined values, so a user given here can pair with a password already held in
        // the settings.
        if (!s.httpProxyUser.empty() && !s.httpProxyPass.empty()) {
            s.httpProxyNeeds = true;
            s.proxyAuthorization = base64Encode(s.httpProxyUser + ":" + s.httpProxyPass);
        }
    });
}
