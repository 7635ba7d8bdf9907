#include <gtest/gtest.h>

#include "core/settings_records.h"
#include "core/vigil.h"
#include "core/web_vigil.h"

TEST(SettingsRecords, NewRecordsAreZeroed) {
    WebSettingsRecord web;
    EXPECT_FALSE(web.description.has_value());
    EXPECT_EQ(web.path.length(), 0);
    EXPECT_TRUE(web.ignoreTokens.empty());
    EXPECT_EQ(web.options, 0);
    FtpSettingsRecord ftp;
    EXPECT_EQ(ftp.options, 0);
    EXPECT_FALSE(ftp.lookForFile.has_value());
    GopherSettingsRecord gopher;
    EXPECT_EQ(gopher.port, 0);
}

TEST(SettingsRecords, FtpFromUrl) {
    auto full = ftpSettingsFromUrl("ftp://joe:secret@ftp.example.org:2121/pub/dir");
    EXPECT_EQ(full->host.value_or(""), "ftp.example.org");
    EXPECT_EQ(full->port, 2121);
    EXPECT_EQ(full->directory.value_or(""), "/pub/dir");
    EXPECT_EQ(full->user.value_or(""), "joe");
    EXPECT_EQ(full->password.value_or(""), "secret");
    EXPECT_EQ(full->active, 1);
    EXPECT_EQ(full->status, VigilStatus::NoChange);
    EXPECT_EQ(full->options, 0);

    auto bare = ftpSettingsFromUrl("FTP://ftp.example.org");
    EXPECT_EQ(bare->host.value_or(""), "ftp.example.org");
    EXPECT_EQ(bare->port, 21);
    EXPECT_FALSE(bare->directory.has_value());
    EXPECT_FALSE(bare->user.has_value());
    EXPECT_FALSE(bare->password.has_value());
}

TEST(SettingsRecords, GopherAndWebFromUrl) {
    auto gopher = gopherSettingsFromUrl("gopher://gopher.example.net/1/pub");
    EXPECT_EQ(gopher->host.value_or(""), "gopher.example.net");
    EXPECT_EQ(gopher->port, 70);
    EXPECT_EQ(gopher->selector.value_or(""), "/pub");
    EXPECT_EQ(gopher->status, VigilStatus::NoChange);

    auto web = webSettingsFromUrl("HTTP://www.example.com/a");
    EXPECT_EQ(web->description.value_or(""), " ");
    EXPECT_STREQ(web->url.text(), "HTTP://www.example.com/a");
    EXPECT_EQ(web->options, WebOptions::IgnoreTags);
    EXPECT_EQ(web->active, 1);
}
