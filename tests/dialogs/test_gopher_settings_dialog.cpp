/*
 * Drives GopherSettingsDialog through the support helpers and checks what each field shows and
 * what OK writes into a GopherSettingsRecord. Each test builds the dialog in one of three modes: a
 * new Vigil, an existing GopherVigil, or a record parsed from a pasted gopher URL. It then types
 * into widgets found by object name and clicks OK. Refused input is read back through refusedOk,
 * which returns the problem box's title and text. Every test starts from the test application and
 * freshly reset program settings.
 */
#include <gtest/gtest.h>

#include <QComboBox>

#include "core/gopher_vigil.h"
#include "core/program_settings.h"
#include "dialogs/gopher_settings_dialog.h"
#include "support/dialog_driver.h"
#include "support/fresh_settings.h"
#include "support/probe_vigil.h"

namespace {

// Resetting the global program settings first keeps values from earlier tests out of the dialog.
// record is the object the dialog reads from and writes into.
struct GopherDialogTest : ::testing::Test {
    GopherDialogTest() {
        testApp();
        resetProgramSettings();
    }
    GopherSettingsRecord record;
};

// Adds a GopherVigil to the global Vigil list with port 7070 and a three-day interval. An empty
// optional builds a Vigil that has no selector at all, which the edit test needs alongside one
// that has a selector.
std::shared_ptr<GopherVigil> addGopherVigil(const std::optional<std::string>& selector) {
    VigilParams p;
    p.host = "gopher.example.test";
    p.description = "Phlog";
    p.port = 7070;
    p.flags = NotifyFlags::SoundFile;
    // 86400 * 3 = 259200 seconds, which the edit dialog shows as "3" with the unit "Day(s)".
    p.interval = 86400 * 3;
    p.intervalMode = IntervalMode::On;
    p.cacheFileName = "cache\\00000000.mon";
    p.soundFile = "/sounds/ding.wav";
    auto vigil = std::make_shared<GopherVigil>(p, selector);
    appendToVigilList(vigil);
    return vigil;
}

}  // namespace

// A new Vigil starts on the default gopher port 70, has no "more" widget, and caps the selector at
// 2048 characters.
TEST_F(GopherDialogTest, NewVigilShowsPort70AndOkWritesTheRecord) {
    GopherSettingsDialog dialog(SettingsTitle::Gopher, SettingsTarget::NewVigil, &record, nullptr);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Gopher Settings");
    EXPECT_EQ(shown(dialog, "port"), "70");
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("more")), nullptr);
    EXPECT_EQ(entry(dialog, "selector").maxLength(), 2048);
    type(dialog, "description", "Menu");
    type(dialog, "host", "gopher.example.test");
    type(dialog, "interval", "0");  // accepted: an interval of 0 seconds
    box(dialog, "soundBox").setChecked(true);
    type(dialog, "soundFile", "/sounds/bell.wav");
    click(dialog, "ok");
    ASSERT_EQ(dialog.result(), DialogResult::Ok);
    EXPECT_EQ(record.description, "Menu");
    EXPECT_EQ(record.host, "gopher.example.test");
    EXPECT_EQ(record.port, 70);
    // A selector left blank is stored as no value, not as an empty string.
    EXPECT_FALSE(record.selector.has_value());
    EXPECT_EQ(record.interval, 0);
    EXPECT_EQ(record.program, "");
    EXPECT_EQ(record.flags, NotifyFlags::SoundFile);
    EXPECT_EQ(record.soundFile, "/sounds/bell.wav");
    // active = 1 and options = 0 are what a new Vigil gets when the user touches neither.
    EXPECT_EQ(record.active, 1);
    EXPECT_EQ(record.options, 0);
}

TEST_F(GopherDialogTest, EditShowsTheVigilsValues) {
    // record.program is preset before the dialog opens, so the "program" field being "beep" shows
    // that this field is read from the record and not from the Vigil.
    auto vigil = addGopherVigil(std::string("/phlog"));
    auto plain = addGopherVigil(std::nullopt);
    record.program = "beep";
    GopherSettingsDialog dialog(SettingsTitle::Gopher, vigil.get(), &record, nullptr);
    EXPECT_EQ(shown(dialog, "description"), "Phlog");
    EXPECT_EQ(shown(dialog, "host"), "gopher.example.test");
    EXPECT_EQ(shown(dialog, "port"), "7070");
    EXPECT_EQ(shown(dialog, "selector"), "/phlog");
    // 259200 seconds divides into whole days, so the number shown is 3 and the unit is days.
    EXPECT_EQ(shown(dialog, "interval"), "3");
    EXPECT_EQ(widget<QComboBox>(dialog, "unit").currentText().toStdString(), "Day(s)");
    EXPECT_EQ(shown(dialog, "soundFile"), "/sounds/ding.wav");
    EXPECT_EQ(shown(dialog, "program"), "beep");

    // The blank a Vigil keeps for "no selector" is not shown, so OK keeps it none.
    GopherSettingsDialog second(SettingsTitle::Gopher, plain.get(), &record, nullptr);
    EXPECT_EQ(shown(second, "selector"), "");
    click(second, "ok");
    ASSERT_EQ(second.result(), DialogResult::Ok);
    EXPECT_FALSE(record.selector.has_value());
    // Fields left alone go back as they came: port 7070, and the interval still in seconds
    // (259200).
    EXPECT_EQ(record.port, 7070);
    EXPECT_EQ(record.interval, 86400 * 3);
}

TEST_F(GopherDialogTest, PasteModeShowsTheUrlsParts) {
    // ":7070" sets the port. In "/1/news" the character after the first slash is dropped, which
    // leaves the selector "/news".
    auto pasted = gopherSettingsFromUrl("gopher://gopher.example.test:7070/1/news");
    GopherSettingsDialog dialog(SettingsTitle::Gopher, SettingsTarget::PastedUrl, pasted.get(), nullptr);
    EXPECT_EQ(shown(dialog, "description"), "");
    EXPECT_EQ(shown(dialog, "host"), "gopher.example.test");
    EXPECT_EQ(shown(dialog, "port"), "7070");
    EXPECT_EQ(shown(dialog, "selector"), "/news");
    type(dialog, "description", "News");
    click(dialog, "ok");
    ASSERT_EQ(dialog.result(), DialogResult::Ok);
    EXPECT_EQ(pasted->selector, "/news");
    EXPECT_EQ(pasted->port, 7070);
    // The URL carries no interval, yet OK writes 21600 seconds into the pasted record.
    EXPECT_EQ(pasted->interval, 21600);

    // A search selector comes decoded; a decoded control character but TAB is refused.
    EXPECT_EQ(gopherSettingsFromUrl("gopher://h.example:70/7/v2/vs%09gopher%20words")->selector,
              "/v2/vs\tgopher words");
    // %1b (ESC) and %0d%0a (CR LF) decode to refused control characters. A description is typed
    // first so that the selector is the only check left to fail on OK.
    for (const char* url : {"gopher://h.example/1a%1b[2Jb", "gopher://h.example/1/a%0d%0aQUIT"}) {
        auto escaped = gopherSettingsFromUrl(url);
        GopherSettingsDialog escapedDialog(SettingsTitle::Gopher, SettingsTarget::PastedUrl, escaped.get(), nullptr);
        type(escapedDialog, "description", "Escape");
        EXPECT_EQ(refusedOk(escapedDialog).text, "Must enter a valid selection string") << url;
    }
}

TEST_F(GopherDialogTest, InputErrorsShowAProblemBoxAndKeepTheRecord) {
    // Each row gets exactly one bad field. A non-numeric port such as "gopher" gives the same
    // message as an empty one.
    const ServerInput cases[] = {
        {"", "h", "70", "5", "Must enter a description"},
        {"d", "", "70", "5", "Must enter a host name"},
        {"d", "h", "", "5", "Must enter a port"},
        {"d", "h", "gopher", "5", "Must enter a port"},
        {"d", "h", "70", "", "Must enter a valid \"Check every\" value"},
    };
    for (const ServerInput& c : cases) {
        SCOPED_TRACE(c.message);
        GopherSettingsRecord r;
        GopherSettingsDialog dialog(SettingsTitle::Gopher, SettingsTarget::NewVigil, &r, nullptr);
        typeServerInput(dialog, c);
        const SeenBox seen = refusedOk(dialog);
        EXPECT_EQ(seen.title, "Problem");
        EXPECT_EQ(seen.text, c.message);
        // A result of 0 means OK did not close the dialog. r.host still having no value shows that
        // a refused OK leaves the record untouched.
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_FALSE(r.host.has_value());
    }
}
