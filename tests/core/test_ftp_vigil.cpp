#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/ftp_vigil.h"
#include "support/scratch_dir.h"

namespace {

VigilParams baseParams(const std::string& host = "ftp.example.test", uint16_t port = 21) {
    VigilParams p;
    p.host = host;
    p.port = port;
    p.description = "Mirror";
    p.flags = NotifyFlags::MessageBox;
    p.cacheFileName = "cache\\00000001.mon";
    return p;
}

std::string recordOf(const Vigil& v) {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    v.write(f);
    std::fclose(f);
    std::string line(text, size);
    std::free(text);
    return line;
}

}  // namespace

TEST(FtpVigilUrl, CredentialsPortAndDirectory) {
    for (const char* user : {"anonymous", "AnonyMous", "ftp", "FTP"}) {
        FtpVigil v(baseParams(), user, "guest@localhost", "/pub/new", std::nullopt, {});
        EXPECT_EQ(v.url(), "ftp://ftp.example.test/pub/new") << user;
    }
    FtpVigil named(baseParams("ftp.example.test", 2121), "watcher", "secret", "/pub", std::nullopt, {});
    EXPECT_EQ(named.url(), "ftp://watcher:secret@ftp.example.test:2121/pub");
    named.setUser("anonymous");
    named.setDirectory(std::nullopt);
    EXPECT_EQ(named.url(), "ftp://ftp.example.test:2121");
    // A directory typed without its leading slash still gives a URL path.
    named.setDirectory(std::string("incoming"));
    EXPECT_EQ(named.url(), "ftp://ftp.example.test:2121/incoming");
}

TEST(FtpVigilRecord, LineByteForByte) {
    VigilParams p = baseParams("ftp.example.test", 2121);
    p.email = "a@x.test b@x.test";
    p.interval = 3600;
    p.lastChanged = 1000;
    p.lastChecked = 2000;
    p.flags = NotifyFlags::MessageBox | NotifyFlags::Program;
    p.programLine = "notify.sh %URL";
    p.soundFile = "ding.wav";
    p.status = VigilStatus::Changed;
    p.cacheFileName = "cache\\00000007.mon";
    FtpVigil full(p, "watcher", "secret", "/pub", "readme.txt", {"a.log", "", "b.log"});
    EXPECT_EQ(recordOf(full),
              "|ftp|Mirror|0;EMAIL:a@x.test b@x.test |ftp.example.test|2121|/pub|readme.txt|3600|1000|2000|17|"
              "notify.sh %URL|watcher|secret|8|cache\\00000007.mon|ding.wav|a.log|b.log\n");

    FtpVigil bare(baseParams(), "anonymous", "guest@localhost", std::nullopt, std::nullopt, {});
    EXPECT_EQ(recordOf(bare),
              "|ftp|Mirror|0|ftp.example.test|21|||0|0|0|1|anonymous|guest@localhost|9|cache\\00000001.mon||\n");
    bare.storeStatus(VigilStatus::FtpReplyBase + 550);
    bare.addIgnoreFile("x y");
    EXPECT_EQ(recordOf(bare),
              "|ftp|Mirror|0|ftp.example.test|21|||0|0|0|1|anonymous|guest@localhost|650|cache\\00000001.mon||x y\n");
}

TEST(FtpVigilRecord, SeparatorAvoidsEveryFieldAndLineBreaksBecomeBlanks) {
    VigilParams p = baseParams();
    p.description = "Up|down";
    FtpVigil v(p, "watcher", "pa)ss", "/a\r\nb", std::nullopt, {"x!y"});
    const std::string line = recordOf(v);
    EXPECT_EQ(line, "(ftp(Up|down(0(ftp.example.test(21(/a  b((0(0(0(1(watcher(pa)ss(9(cache\\00000001.mon((x!y\n");

    // Every candidate taken: the next printable character that no field holds.
    VigilParams q = baseParams();
    q.description = "|)!(^%*$";
    FtpVigil w(q, "anonymous", "guest@localhost", std::nullopt, std::nullopt, {});
    EXPECT_EQ(recordOf(w).substr(0, 5), "\"ftp\"");
}

TEST(FtpVigilLists, ComparisonUnderCacheNamesStampsLastChanged) {
    ScratchDir dir;
    std::filesystem::create_directory("cache");
    ScratchDir::write("cache/old.lst", "-rw-r--r-- 1 o g 1 Jan 02 2020 a.txt\r\n");
    ScratchDir::write("cache/new.lst",
                      "-rw-r--r-- 1 o g 1 Jan 02 2020 a.txt\r\n-rw-r--r-- 1 o g 1 Jan 03 2020 Read Me\r\n");
    FtpVigil v(baseParams(), "anonymous", "guest@localhost", "/", "read me", {});
    int found = 0;
    EXPECT_EQ(v.compareListings("cache\\new.lst", "cache\\old.lst", &found), 1);
    EXPECT_EQ(found, 1);
    EXPECT_NE(v.lastChanged(), 0);
    ASSERT_EQ(v.addedCount(), 1);
    EXPECT_STREQ(v.lists()->added().name(0), "Read Me");
    EXPECT_EQ(v.lists()->added().name(1), nullptr);
    EXPECT_EQ(v.lists()->added().time(1), 0);

    // An unreadable new listing changes nothing.
    EXPECT_EQ(v.compareListings("cache\\gone.lst", "cache\\old.lst", nullptr), ListingCopyUnreadable);
    EXPECT_EQ(v.addedCount(), 1);
}
