/*
 * Tests the file helpers against a fresh scratch folder for each test. Paths written with
 * backslashes or forward slashes reach the same file, and folderOf keeps the trailing slash.
 * readLine returns CR LF lines, LF lines and a final bare CR line without their line ends, from a
 * FILE* or from a stream, and can cut lines to a length limit. The fixture gives every test its
 * own TempDir, so files one test leaves do not reach the next.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "support/server_process.h"

namespace {

class FileHelpers : public ::testing::Test {
protected:
    // Members initialise in declaration order, so scratch exists before dir copies its path.
    TempDir scratch{"tervane-files"};
    std::string dir = scratch.path();
};

}  // namespace

TEST_F(FileHelpers, BackslashPathsOpenCreateAndRemove) {
    ASSERT_TRUE(createDirectory(dir + "\\cache"));
    EXPECT_TRUE(createDirectory(dir + "/cache")) << "an existing folder is fine";
    FILE* f = openFile(dir + "\\cache\\00000001.mon", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fileExists(dir + "/cache/00000001.mon"));
    EXPECT_TRUE(removeFile(dir + "\\cache\\00000001.mon"));
    EXPECT_FALSE(fileExists(dir + "\\cache\\00000001.mon"));
    // Only one level is made: when the parent is missing, the call fails.
    EXPECT_FALSE(createDirectory(dir + "/missing/deeper"));
    EXPECT_EQ(folderOf(localPath("data\\cache\\00000001.mon")), "data/cache/");
    EXPECT_EQ(folderOf("/VGW.INI"), "/");
    EXPECT_EQ(folderOf("VGW.INI"), "");
}

TEST_F(FileHelpers, LineReaderTakesLongCrLfLinesWhole) {
    const std::string longLine(70000, 'x');
    const std::string path = dir + "/vigil.dat";
    {
        std::ofstream out(path, std::ios::binary);
        // The file ends in a bare CR with no LF, so "last" must still come back without the CR.
        // The 70000-byte line is longer than 64 KiB.
        out << "2\r\n" << longLine << "\r\n\r\nlast\r";
    }
    const std::vector<std::string> expected{"2", longLine, "", "last"};

    FILE* f = openFile(path, "r");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got;
    for (std::string line; readLine(f, line);) got.push_back(line);
    std::fclose(f);
    EXPECT_EQ(got, expected);

    // Bounded: a long line keeps its first bytes and costs no more; the lines after
    // it come as they are.
    f = openFile(path, "r");
    ASSERT_NE(f, nullptr);
    got.clear();
    // With a limit of 100, the rest of the long line is skipped rather than returned as extra
    // lines, so there are still four lines.
    for (std::string line; readLine(f, line, 100);) got.push_back(line);
    std::fclose(f);
    EXPECT_EQ(got, (std::vector<std::string>{"2", longLine.substr(0, 100), "", "last"}));

    std::ifstream in(path, std::ios::binary);
    got.clear();
    for (std::string line; readLine(in, line);) got.push_back(line);
    EXPECT_EQ(got, expected);

    std::istringstream unix("a\nb");
    std::string line;
    ASSERT_TRUE(readLine(unix, line));
    EXPECT_EQ(line, "a");
    ASSERT_TRUE(readLine(unix, line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(readLine(unix, line));
}
