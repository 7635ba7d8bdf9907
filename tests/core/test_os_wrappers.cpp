/*
 * Checks the trace of outward actions and blankSeparators. traceLine writes only while
 * TERVANE_TRACE names a file; lines from concurrent threads must stay whole, and tones and message
 * boxes are recorded as text lines.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/os_wrappers.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/trace.h"
#include "support/server_process.h"

// The trace of outward actions: whole lines from any thread, tones and boxes told.
TEST(OsWrappers, TraceWritesWholeLinesOnlyWhenAsked) {
    TempDir scratch{"tervane-trace"};
    const std::string trace = scratch.path() + "/trace.txt";
    auto linesOf = [](const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    };
    // TERVANE_TRACE is not set yet, so nothing is written and no file is created.
    traceLine("nobody sees this");
    EXPECT_FALSE(fileExists(trace));

    setenv("TERVANE_TRACE", trace.c_str(), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) traceLine("thread " + std::to_string(t) + std::string(300, 'y'));
        });
    }
    for (auto& th : threads) th.join();
    playTone(50, 50);
    showMessageBox("Tervane", "two\nlines");
    const std::vector<std::string> lines = linesOf(trace);
    ASSERT_EQ(lines.size(), 802u);
    // Each line is "thread N", 8 characters, plus 300 padding characters: 308. Any interleaving of
    // two threads' output would change a length.
    for (size_t i = 0; i < 800; ++i) ASSERT_EQ(lines[i].size(), 308u) << lines[i];
    EXPECT_EQ(lines[800], "tone: 50 Hz 50 ms");
    // The newline inside the message is written as a backslash and 'n', so the box takes one trace
    // line.
    EXPECT_EQ(lines[801], "message box: Tervane: two\\nlines");
    unsetenv("TERVANE_TRACE");
}

TEST(BlankSeparators, BarsAndLineEndsBecomeBlanks) {
    std::string text = "a|b\r\nc";
    // Each '|', CR and LF becomes one blank, so the length is kept: the 6 characters of "a|b\r\nc"
    // stay 6.
    blankSeparators(text);
    EXPECT_EQ(text, "a b  c");
    std::string s = "\n|x\r";
    blankSeparators(s);
    EXPECT_EQ(s, "  x ");
}
