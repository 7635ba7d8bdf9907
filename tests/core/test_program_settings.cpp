/*
 * Checks ProgramSettings, the process-wide settings kept in the [Vigil] section of the VGW.INI
 * profile, whose name is matched without regard to case. It also covers the client list file and
 * the first-run choice of the desktop's default handler. Tests change the shared values through
 * update and read them through snapshot, so each test sets or resets what it checks. load fills
 * the values from the profile; depending on the key, a missing or bad value gives a default or
 * leaves the previous value. save writes known keys in a fixed order and keeps unknown keys and
 * sections.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "core/ini_file.h"
#include "core/program_settings.h"
#include "support/fresh_settings.h"
#include "support/scratch_dir.h"

namespace {

// Reads one key straight from the saved profile, outside ProgramSettings, so tests see exactly
// what save wrote; an empty optional means the key is absent.
std::optional<std::string> profileValue(const std::string& key) {
    IniFile ini;
    ini.load(IniFile::resolveName("VGW.INI"));
    return ini.text("Vigil", key);
}

}  // namespace

TEST(ProgramSettingsProfile, OnlyMaxConnGiven) {
    ScratchDir dir;
    ScratchDir::write("vgw.ini", "[Vigil]\r\nmax conn=3\r\n");
    // A [Vigil] section is enough for the profile to count as existing, despite the lower-case
    // name and CR LF lines.
    ASSERT_TRUE(ProgramSettings::profileExists());
    ASSERT_TRUE(ProgramSettings::load());
    const SettingsValues s = ProgramSettings::snapshot();
    const SettingsValues initial;
    EXPECT_EQ(s.maxConn, 3);
    // Every bool reads false when missing, also those that start true.
    EXPECT_FALSE(s.showStatus || s.showChecked || s.showChanged || s.showIcons || s.showToolbar ||
                 s.smallIcons || s.showSettings);
    // Missing numeric keys give the SettingsValues defaults; desc width 350 and smtp port 25 are
    // checked as plain numbers.
    EXPECT_EQ(s.timeOutMs, initial.timeOutMs);
    EXPECT_EQ(s.defCheckInterval, initial.defCheckInterval);
    EXPECT_EQ(s.descWidth, 350);
    EXPECT_EQ(s.smtpPort, 25);
    EXPECT_EQ(s.buttonView, ButtonBoth);
    EXPECT_FALSE(s.font.set);
    EXPECT_FALSE(s.foreground.set);
    EXPECT_FALSE(s.mainWindow.hasSize);
    // Missing "ftp client": it becomes empty and the other five none.
    EXPECT_TRUE(s.hasFtpClient);
    EXPECT_EQ(s.ftpClient, "");
    EXPECT_FALSE(s.hasWebClient || s.hasWebParams || s.hasFtpParams || s.hasGopherClient);
}

TEST(ProgramSettingsProfile, NoProfileOrNoSection) {
    ScratchDir dir;
    EXPECT_FALSE(ProgramSettings::profileExists());
    EXPECT_FALSE(ProgramSettings::load());
    ScratchDir::write("VGW.INI", "[Other]\nmax conn=3\n");
    EXPECT_FALSE(ProgramSettings::profileExists());
    EXPECT_FALSE(ProgramSettings::load());
    // After the failed load, showStatus reads true, not the false that a missing key gives.
    EXPECT_TRUE(ProgramSettings::snapshot().showStatus);
}

TEST(ProgramSettingsProfile, KeyRules) {
    ScratchDir dir;
    // Values set in memory that the profile below contradicts with bad text: an unknown button
    // view, an smtp port of 120749 and a def notify of 70000.
    ProgramSettings::update([](SettingsValues& s) {
        s.buttonView = ButtonText;
        s.smtpPort = 2525;
        s.defNotify = 0x21;
    });
    ScratchDir::write("VGW.INI",
                      "[Vigil]\nbutton view=x\nsmtp port=120749\nhttp proxy port=-1\ndef notify=70000\nfont face=Sans\nfont size=10\nfont flags=b  i \n"
                      "use http proxy=t\nhttp proxy host=proxy.local\nhttp proxy needs=t\n"
                      "http proxy user=me\nhttp proxy pass=secret\n"
                      "web client=firefox\ntime out=0\nmax conn=-2\nshow status=T\n"
                      "main width=640\nmain height=480\nnew web settings x=5\n");
    ASSERT_TRUE(ProgramSettings::load());
    const SettingsValues s = ProgramSettings::snapshot();
    EXPECT_EQ(s.buttonView, ButtonText);  // an unknown text leaves it as it was
    EXPECT_TRUE(s.font.set);
    EXPECT_EQ(s.font.face, "Sans");
    EXPECT_EQ(s.font.size, 10);
    // The flags are one-letter slots, with blanks ignored on reading: "b  i " sets bold and
    // italic.
    EXPECT_TRUE(s.font.bold && s.font.italic);
    EXPECT_FALSE(s.font.outline || s.font.underscore || s.font.strikeout);
    EXPECT_TRUE(s.useHttpProxy);
    EXPECT_EQ(s.httpProxyHost, "proxy.local");
    EXPECT_EQ(s.httpProxyPort, 8080);  // out of range: as if missing
    EXPECT_EQ(s.smtpPort, 2525);
    EXPECT_EQ(s.defNotify, 0x21);
    EXPECT_EQ(s.proxyAuthorization, "bWU6c2VjcmV0");  // me:secret
    EXPECT_FALSE(s.hasWebClient);  // without "ftp client" no client key is read
    EXPECT_FALSE(s.showStatus);    // only "t" is true
    // The size keys alone set hasSize; the missing x stays 0.
    EXPECT_EQ(s.mainWindow.x, 0);
    EXPECT_TRUE(s.mainWindow.hasSize);
    EXPECT_EQ(s.mainWindow.width, 640);
    EXPECT_EQ(s.newWeb.x, 5);
    // The stored values stay; the readers get usable ones.
    EXPECT_EQ(s.timeOutMs, 0);
    EXPECT_EQ(s.maxConn, -2);
    // The accessors turn a stored timeout of 0 into 30000 ms and -2 connections into 1.
    EXPECT_EQ(ProgramSettings::timeOutMs(), 30000);
    EXPECT_EQ(ProgramSettings::maxConn(), 1);
}

TEST(ProgramSettingsProfile, RoundTripKeepsUnknownKeys) {
    ScratchDir dir;
    // The file name differs in case from VGW.INI, so save must rewrite this file instead of
    // creating a second one.
    ScratchDir::write("Vgw.ini", "[Vigil]\nfuture key=1\nmax conn=3\n[Elsewhere]\nx=y\n");
    ProgramSettings::update([](SettingsValues& s) {
        // After set, face and size come bold, outline, underscore, italic and strikeout. That is
        // also the order of the five slots in 'font flags', each a letter or a blank: here " o
        // s".
        s.font = {true, "Serif", 12, false, true, false, false, true};
        // A color is its set flag, then red, green and blue.
        s.background = {true, 10, 20, 30};
        // A window place is hasPosition, hasSize, x, y, width and height.
        s.mainWindow = {true, true, 3, 4, 800, 600};
        s.importWindow = {true, true, 1, 2, 300, 200};
        s.hasWebClient = s.hasWebParams = s.hasFtpClient = true;
        s.webClient = "firefox";
        s.webParams = "-new-tab %URL";
        s.ftpClient = "filezilla";
        s.useHttpProxy = true;
        s.httpProxyHost = "proxy";
        s.httpProxyPort = 3128;
        s.hasFtpUser = true;
        s.ftpUser = "anonymous";
        s.defCmd = "notify-send %desc";
        s.defNotify = 0x21;
        s.buttonView = ButtonBitmaps;
        s.showIcons = false;
        s.maxConn = 8;
    });
    const SettingsValues before = ProgramSettings::snapshot();
    ASSERT_TRUE(ProgramSettings::save());
    EXPECT_FALSE(std::filesystem::exists("VGW.INI"));  // the existing file was rewritten
    EXPECT_EQ(profileValue("future key"), "1");
    EXPECT_NE(ScratchDir::read("Vgw.ini").find("\nfont flags= o  s\n"), std::string::npos);
    // Button views are stored as one letter: bitmaps as 'b', text as 't'.
    EXPECT_EQ(profileValue("button view"), "b");
    EXPECT_EQ(profileValue("show icons"), "f");
    // An optional key that was never set, such as the ftp password, is not written at all.
    EXPECT_FALSE(profileValue("ftp password"));
    IniFile ini;
    ini.load("Vgw.ini");
    EXPECT_EQ(ini.text("Elsewhere", "x"), "y");

    // Clears the shared values, so every field checked below must come from the file.
    resetProgramSettings();
    ASSERT_TRUE(ProgramSettings::load());
    const SettingsValues s = ProgramSettings::snapshot();
    EXPECT_EQ(s.font.face, "Serif");
    EXPECT_TRUE(s.font.outline && s.font.strikeout && !s.font.bold);
    EXPECT_EQ(s.background.green, 20);
    EXPECT_EQ(s.background.blue, 30);
    EXPECT_FALSE(s.foreground.set);
    EXPECT_EQ(s.mainWindow.x, 3);
    EXPECT_EQ(s.mainWindow.height, 600);
    EXPECT_EQ(s.importWindow.width, 300);
    EXPECT_EQ(s.webParams, "-new-tab %URL");
    EXPECT_EQ(s.ftpClient, "filezilla");
    EXPECT_TRUE(s.hasGopherClient);  // a none client comes back empty, not lost
    EXPECT_EQ(s.gopherClient, "");
    EXPECT_EQ(s.httpProxyPort, 3128);
    EXPECT_EQ(s.ftpUser, "anonymous");
    EXPECT_FALSE(s.hasFtpPassword);
    // The command text must survive the round trip exactly as it was before saving.
    EXPECT_EQ(s.defCmd, before.defCmd);
    EXPECT_EQ(s.defNotify, 0x21);
    EXPECT_EQ(s.buttonView, ButtonBitmaps);
    EXPECT_EQ(s.maxConn, 8);
    EXPECT_EQ(s.showStatus, before.showStatus);
    EXPECT_FALSE(s.showIcons);
}

TEST(ProgramSettingsProfile, EveryKeyInItsPlaceAndReadBackAsWritten) {
    ScratchDir dir;
    // Starts from the SettingsValues defaults, so the expected text depends only on the fields set
    // here.
    ProgramSettings::update([](SettingsValues& s) { s = SettingsValues{}; });
    ProgramSettings::update([](SettingsValues& s) {
        s.font = {true, "DejaVu Sans", 10, true, false, true, false, true};
        s.foreground = {true, 1, 2, 3};
        s.background = {true, 4, 5, 6};
        s.mainWindow = {true, true, 7, 8, 900, 600};
        s.globSettings = {true, true, 9, 10, 11, 12};
        // With a position but no size only x and y are written, and with a size but no position
        // only width and height.
        s.importWindow = {true, false, 13, 14, 0, 0};
        s.newWeb = {false, true, 0, 0, 15, 16};
        s.newFtp = {true, true, 17, 18, 19, 20};
        s.newGopher = {true, true, 21, 22, 23, 24};
        s.hasFtpDetailsPlace = true;
        s.ftpDetailsX = 25;
        s.ftpDetailsY = 26;
        s.smtpHost = "mail.example.org";
        s.smtpPort = 587;
        s.defEmail = "me@example.org";
        s.userEmail = "tervane@example.org";
        s.hasFtpClient = s.hasFtpParams = s.hasWebClient = s.hasGopherParams = true;
        s.ftpClient = "filezilla";
        s.ftpParams = "%URL";
        s.webClient = "firefox";
        s.gopherParams = "-g %URL";
        s.useHttpProxy = s.httpProxyNeeds = true;
        s.httpProxyHost = "proxy.example.org";
        s.httpProxyPort = 3128;
        s.httpProxyUser = "me";
        s.httpProxyPass = "secret";
        s.hasFtpUser = true;
        s.ftpUser = "anonymous";
        s.defCmd = "notify-send %desc";
        s.defSoundFile = "bell.wav";
        // def notify is written in decimal: 0x21 becomes 33.
        s.defNotify = 0x21;
        s.defCheckInterval = 3600;
        s.timeOutMs = 20000;
        s.maxConn = 4;
        s.buttonView = ButtonText;
        s.checkChanged = s.startup = true;
        s.smallIcons = false;
        s.descWidth = 300;
        s.iconWidth = 20;
        s.statusWidth = 90;
        s.checkWidth = 120;
        s.changeWidth = 130;
    });
    // Other programs and older profiles read these keys: their order and spelling stay.
    const std::string expected = R"([Vigil]
font face=DejaVu Sans
font size=10
font flags=b u s
smtp host=mail.example.org
smtp port=587
def email=me@example.org
check changed=t
user email=tervane@example.org
fore blue=3
fore red=1
fore green=2
back blue=6
back red=4
back green=5
main x=7
main y=8
main width=900
main height=600
show status=t
show checked=t
show changed=t
show icons=t
status icons=f
button view=t
desc width=300
icon width=20
status width=90
check width=120
change width=130
glob settings x=9
glob settings y=10
glob settings width=11
glob settings height=12
import settings x=13
import settings y=14
new web settings width=15
new web settings height=16
new ftp settings x=17
new ftp settings y=18
new ftp settings width=19
new ftp settings height=20
new gopher settings x=21
new gopher settings y=22
new gopher settings width=23
new gopher settings height=24
ftp details x=25
ftp details y=26
ftp client=filezilla
ftp params=%URL
web client=firefox
web params=
gopher client=
gopher params=-g %URL
startup=t
show toolbar=t
small icons=f
use http proxy=t
http proxy host=proxy.example.org
http proxy port=3128
http proxy needs=t
http proxy user=me
http proxy pass=secret
show settings=t
ftp user=anonymous
def cmd=notify-send %desc
def sound file=bell.wav
def notify=33
def check interval=3600
time out=20000
max conn=4
)";
    ASSERT_TRUE(ProgramSettings::save());
    EXPECT_EQ(ScratchDir::read("VGW.INI"), expected);

    // Every key comes back where it was written from: written again, the profile is the same.
    ProgramSettings::update([](SettingsValues& s) { s = SettingsValues{}; });
    ASSERT_TRUE(ProgramSettings::load());
    // The proxy authorization is derived on load from the stored proxy user and password.
    EXPECT_EQ(ProgramSettings::snapshot().proxyAuthorization, "bWU6c2VjcmV0");
    // Removing the file makes save write a fresh one, so the equal text shows that nothing written
    // depended on the old file.
    std::filesystem::remove("VGW.INI");
    ASSERT_TRUE(ProgramSettings::save());
    EXPECT_EQ(ScratchDir::read("VGW.INI"), expected);
}

TEST(ProgramSettingsProfile, CommandLineProxyIsNeitherReadNorWritten) {
    ScratchDir dir;
    ScratchDir::write("VGW.INI", "[Vigil]\nuse http proxy=f\nhttp proxy host=stored\nhttp proxy port=1\n");
    ProgramSettings::update([](SettingsValues& s) {
        // A proxy given on the command line is held in memory alongside the profile's own proxy
        // keys.
        s.proxyFromCommandLine = s.useHttpProxy = true;
        s.httpProxyHost = "cmdline";
        s.httpProxyPort = 3128;
    });
    // load keeps the command-line proxy over the profile's, and save leaves the profile's proxy
    // keys as they were.
    ASSERT_TRUE(ProgramSettings::load());
    EXPECT_EQ(ProgramSettings::snapshot().httpProxyHost, "cmdline");
    EXPECT_TRUE(ProgramSettings::snapshot().useHttpProxy);
    ASSERT_TRUE(ProgramSettings::save());
    EXPECT_EQ(profileValue("use http proxy"), "f");
    EXPECT_EQ(profileValue("http proxy host"), "stored");
    EXPECT_EQ(profileValue("http proxy port"), "1");
    EXPECT_FALSE(profileValue("http proxy user"));
}

TEST(ProgramSettingsProfile, WindowsOffScreenOrNeverShownSaveNoPlace) {
    ScratchDir dir;
    resetProgramSettings();
    ProgramSettings::update([](SettingsValues& s) {
        // A negative x counts as off screen, so the main window's place and size are both left
        // unsaved.
        s.mainWindow = {true, true, -4, 10, 800, 600};
        s.newFtp = {true, true, 40, 50, 300, 200};
    });
    ASSERT_TRUE(ProgramSettings::save());
    EXPECT_FALSE(profileValue("main x"));
    EXPECT_FALSE(profileValue("main width"));
    // Dialogs never opened keep no place, so the next start opens them at the default one.
    for (const char* key : {"new web settings x", "new web settings width", "glob settings x", "import settings height",
                            "ftp details x"})
        EXPECT_FALSE(profileValue(key)) << key;
    EXPECT_EQ(profileValue("new ftp settings y"), "50");
    resetProgramSettings();
    ASSERT_TRUE(ProgramSettings::load());
    EXPECT_FALSE(ProgramSettings::snapshot().newWeb.hasPosition);
    EXPECT_FALSE(ProgramSettings::snapshot().hasFtpDetailsPlace);
    EXPECT_EQ(ProgramSettings::snapshot().newFtp.height, 200);
    // resetProgramSettings leaves max conn at 5, and save writes it although nothing here set it.
    EXPECT_EQ(profileValue("max conn"), "5");
    struct stat st;
    ASSERT_EQ(stat("VGW.INI", &st), 0);
    // Group and other permission bits must all be clear.
    EXPECT_EQ(st.st_mode & 077, 0u);  // may hold the proxy password
}

TEST(ProgramSettingsClients, ClientListLines) {
    ScratchDir dir;
    // Blank lines and lines without '=', with an empty name or with an empty value are skipped.
    // Only the first '=' splits, so "lynx=-cfg=my.cfg %URL" keeps the second one in its
    // parameters.
    ScratchDir::write("vigil.cli",
                      "netscape.exe=%URL\r\n\nno equals sign\n=%URL\nempty.exe=\n"
                      "opera.exe=-newwindow %URL\nlynx=-cfg=my.cfg %URL\n");
    ProgramSettings::loadClientList();
    const std::vector<ProgramSettings::ClientParam> expected{
        {"netscape.exe", "%URL"}, {"opera.exe", "-newwindow %URL"}, {"lynx", "-cfg=my.cfg %URL"}};
    EXPECT_EQ(ProgramSettings::clientParams(), expected);
}

TEST(ProgramSettingsClients, MissingClientListIsEmpty) {
    ScratchDir dir;
    ProgramSettings::loadClientList();
    EXPECT_TRUE(ProgramSettings::clientParams().empty());
}

namespace {

// Points the desktop lookup at a fixture tree and the system-wide search lists at a path that does
// not exist, so only the fixture's config and data folders can supply a default handler.
void pointXdgAt(const std::string& fixture) {
    const std::string base = std::string(TERVANE_FIXTURES_DIR) + "/" + fixture;
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", "/nonexistent", 1);
    setenv("XDG_DATA_DIRS", "/nonexistent", 1);
}

// First-run setup must give web, ftp and gopher the same client, each with '%URL' as its
// parameters.
void expectAllClients(const std::string& client) {
    const SettingsValues s = ProgramSettings::snapshot();
    EXPECT_EQ(s.webClient, client);
    EXPECT_EQ(s.ftpClient, client);
    EXPECT_EQ(s.gopherClient, client);
    EXPECT_EQ(s.webParams, "%URL");
    EXPECT_EQ(s.ftpParams, "%URL");
    EXPECT_EQ(s.gopherParams, "%URL");
    EXPECT_TRUE(s.hasWebClient && s.hasFtpParams && s.hasGopherParams);
}

}  // namespace

TEST(ProgramSettingsFirstRun, DesktopDefaultHandler) {
    pointXdgAt("xdg");
    ProgramSettings::applyFirstRunClients();
    expectAllClients("/opt/fake/bin/fakebrowser");
}

TEST(ProgramSettingsFirstRun, QuotedHandlerFromDataHomeList) {
    pointXdgAt("xdg-quoted");
    ProgramSettings::applyFirstRunClients();
    // A handler path containing a blank comes back whole.
    expectAllClients("/opt/My Browser/browser");
}

TEST(ProgramSettingsFirstRun, WithoutADesktopHandlerXdgOpen) {
    ScratchDir dir;
    pointXdgAt("none");
    // PATH holds only an empty folder, so no program can be found on it.
    setenv("PATH", (dir.path() / "empty").c_str(), 1);
    ProgramSettings::applyFirstRunClients();
    expectAllClients("xdg-open");  // even where it is missing: no Windows program name
}

TEST(ProgramSettingsProfile, BlanksAroundKeysAndValuesAreLayout) {
    ScratchDir dir;
    ScratchDir::write("VGW.INI", "[Vigil]\nsmtp host = mail.example \nshow status = t\n"
                                 "user email=\tme@example.org\nmax conn = 4\n");
    ASSERT_TRUE(ProgramSettings::load());
    SettingsValues s = ProgramSettings::snapshot();
    // Blanks and tabs around '=' and at the line ends are dropped from keys and values.
    EXPECT_EQ(s.smtpHost, "mail.example");
    EXPECT_TRUE(s.showStatus);
    EXPECT_EQ(s.userEmail, "me@example.org");
    EXPECT_EQ(s.maxConn, 4);

    // Written back as key=value.
    ASSERT_TRUE(ProgramSettings::save());
    const std::string saved = ScratchDir::read("VGW.INI");
    EXPECT_NE(saved.find("\nsmtp host=mail.example\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nshow status=t\n"), std::string::npos) << saved;
}
