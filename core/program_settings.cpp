#include "core/program_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <variant>

#include "core/ini_file.h"
#include "core/text_utils.h"
#include "platform/files.h"

namespace {
std::mutex settingsMutex;
// Never destroyed: detached checks read the settings while the process ends.
SettingsValues& current() {
    static SettingsValues& values = *new SettingsValues;
    return values;
}
}  // namespace

namespace ProgramSettings {

SettingsValues snapshot() {
    std::lock_guard<std::mutex> g(settingsMutex);
    return current();
}

void update(const std::function<void(SettingsValues&)>& change) {
    std::lock_guard<std::mutex> g(settingsMutex);
    change(current());
}

int timeOutMs() {
    std::lock_guard<std::mutex> g(settingsMutex);
    return current().usableTimeOutMs();
}

int maxConn() {
    std::lock_guard<std::mutex> g(settingsMutex);
    return current().maxConn >= 1 ? current().maxConn : 1;
}

}  // namespace ProgramSettings

// ---- The VGW.INI profile ----

namespace {

const char* const kSection = "Vigil";

using S = SettingsValues;
using W = WindowPlacement;

// How a key's value is spelled in the profile.
enum class Spelling {
    Flag,         // "t" is true, anything else false
    Number,       // a decimal number that fits 32 bits; any other text leaves the value
    Port,         // a number that fits 16 bits: a larger one would wrap into another port
    NotifyFlags,  // 16 bits of flags, taken in both readings of them as in vigil.dat
    Text,
    MaybeText,    // a text that may be none; none is written empty
    FontFlags,    // b, o, u, i and s for the styles that are on, a blank for each that is off
    ButtonView,   // "b", "t" or "bt"; any other text leaves the value
};

// A text and whether there is one.
struct MaybeText {
    std::string* text;
    bool* has;
};

// Where a key's value lives in the settings; its spelling says which of these it is.
using Place = std::variant<bool*, int*, uint16_t*, std::string*, MaybeText, FontSetting*>;
using Locate = Place (*)(S&);
using Test = bool (*)(const S&);

// The place of a member, or of a member of a member (the font's size).
template <auto... Path>
Place at(S& s) {
    return &(s .* ... .* Path);
}

template <std::string S::*Text, bool S::*Has>
Place maybeAt(S& s) {
    return MaybeText{&(s.*Text), &(s.*Has)};
}

template <auto... Path>
bool isSet(const S& s) {
    return (s .* ... .* Path);
}

bool mainPlaced(const S& s) {
    const W& main = s.mainWindow;
    return main.hasPosition && main.x >= 0 && main.y >= 0;
}

bool mainSized(const S& s) {
    return mainPlaced(s) && s.mainWindow.hasSize;
}

bool ownProxy(const S& s) {
    return !s.proxyFromCommandLine;
}

// Keys that are read and written together: a run is read only where its lead
// (its first key) is there, a flag only where it is "t", and written only where
// written holds. A mark says whether the run was read; a kept mark is only ever
// set by reading, so a missing run leaves it as it was.
struct KeyRun {
    Locate mark;
    bool markKept;
    Test readIf;  // where it fails, the run is neither read nor changed
    Test written;
};

template <auto... Mark>
constexpr KeyRun markedRun{at<Mark...>, false, nullptr, isSet<Mark...>};
template <W S::*Window>
constexpr KeyRun placeRun{at<Window, &W::hasPosition>, true, nullptr, isSet<Window, &W::hasPosition>};
template <W S::*Window>
constexpr KeyRun sizeRun{at<Window, &W::hasSize>, true, nullptr, isSet<Window, &W::hasSize>};

constexpr KeyRun kFont = markedRun<&S::font, &FontSetting::set>;
constexpr KeyRun kForeground = markedRun<&S::foreground, &ColorSetting::set>;
constexpr KeyRun kBackground = markedRun<&S::background, &ColorSetting::set>;
// Off the screen to the left or top, the main window keeps no place.
constexpr KeyRun kMainPlace{nullptr, false, nullptr, mainPlaced};
constexpr KeyRun kMainSize{at<&S::mainWindow, &W::hasSize>, false, nullptr, mainSized};
constexpr KeyRun kFtpDetails = markedRun<&S::hasFtpDetailsPlace>;
// Without "ftp client" no client key is read.
constexpr KeyRun kClients{nullptr, false, nullptr, nullptr};
// The proxy given on the command line wins: its keys are neither read nor written.
constexpr KeyRun kProxy{nullptr, false, ownProxy, ownProxy};
constexpr KeyRun kProxyLogin{nullptr, false, nullptr, ownProxy};

// Where a key takes its fallback value: where its run is shut (the lead missing
// or off), where the key is missing or cannot be read, or both. Elsewhere a value
// that is not read stays as it was.
namespace Fallback {
enum : unsigned { Never = 0, WhereShut = 1, WhereMissing = 2, Always = 3 };
}

// One key of VGW.INI: its name, spelling and place in the settings, the run it
// leads or follows, its fallback and where it is written. The profile is
// written in the table's order.
struct ProfileKey {
    const char* name;
    Spelling spelling;
    Locate value;
    const KeyRun* leads = nullptr;
    bool follows = false;
    unsigned fallbackWhere = Fallback::Never;
    int fallbackNumber = 0;
    const char* fallbackText = nullptr;  // none, for a MaybeText
    Test writtenIf = nullptr;

    constexpr ProfileKey lead(const KeyRun& run) const {
        ProfileKey k = *this;
        k.leads = &run;
        k.writtenIf = run.written;
        return k;
    }
    constexpr ProfileKey in(const KeyRun& run) const {
        ProfileKey k = *this;
        k.follows = true;
        k.writtenIf = run.written;
        return k;
    }
    constexpr ProfileKey fallback(int number, unsigned where = Fallback::Always) const {
        ProfileKey k = *this;
        k.fallbackWhere = where;
        k.fallbackNumber = number;
        return k;
    }
    constexpr ProfileKey fallback(const char* text) const {
        ProfileKey k = *this;
        k.fallbackWhere = Fallback::Always;
        k.fallbackText = text;
        return k;
    }
    constexpr ProfileKey when(Test test) const {
        ProfileKey k = *this;
        k.writtenIf = test;
        return k;
    }
};

constexpr ProfileKey flag(const char* name, Locate value) {
    return ProfileKey{name, Spelling::Flag, value}.fallback(false);
}
constexpr ProfileKey number(const char* name, Locate value) {
    return ProfileKey{name, Spelling::Number, value};
}
constexpr ProfileKey port(const char* name, Locate value) {
    return ProfileKey{name, Spelling::Port, value};
}
constexpr ProfileKey text(const char* name, Locate value) {
    return ProfileKey{name, Spelling::Text, value};
}
// Missing, it is none.
constexpr ProfileKey maybeText(const char* name, Locate value) {
    return ProfileKey{name, Spelling::MaybeText, value}.fallback(nullptr);
}

constexpr ProfileKey kProfileKeys[] = {
    text("font face", at<&S::font, &FontSetting::face>).lead(kFont),
    number("font size", at<&S::font, &FontSetting::size>).in(kFont),
    ProfileKey{"font flags", Spelling::FontFlags, at<&S::font>}.in(kFont),
    text("smtp host", at<&S::smtpHost>),
    port("smtp port", at<&S::smtpPort>),
    text("def email", at<&S::defEmail>),
    flag("check changed", at<&S::checkChanged>),
    text("user email", at<&S::userEmail>),
    number("fore blue", at<&S::foreground, &ColorSetting::blue>).lead(kForeground),
    number("fore red", at<&S::foreground, &ColorSetting::red>).in(kForeground),
    number("fore green", at<&S::foreground, &ColorSetting::green>).in(kForeground),
    number("back blue", at<&S::background, &ColorSetting::blue>).lead(kBackground),
    number("back red", at<&S::background, &ColorSetting::red>).in(kBackground),
    number("back green", at<&S::background, &ColorSetting::green>).in(kBackground),
    number("main x", at<&S::mainWindow, &W::x>).lead(kMainPlace).fallback(0, Fallback::WhereShut),
    number("main y", at<&S::mainWindow, &W::y>).in(kMainPlace).fallback(0, Fallback::WhereShut),
    number("main width", at<&S::mainWindow, &W::width>).lead(kMainSize),
    number("main height", at<&S::mainWindow, &W::height>).in(kMainSize),
    flag("show status", at<&S::showStatus>),
    flag("show checked", at<&S::showChecked>),
    flag("show changed", at<&S::showChanged>),
    flag("show icons", at<&S::showIcons>),
    flag("status icons", at<&S::statusIcons>),
    ProfileKey{"button view", Spelling::ButtonView, at<&S::buttonView>},
    number("desc width", at<&S::descWidth>),
    number("icon width", at<&S::iconWidth>),
    number("status width", at<&S::statusWidth>),
    number("check width", at<&S::checkWidth>),
    number("change width", at<&S::changeWidth>),
    // A window never shown has no place: the next start opens it at the default one.
    number("glob settings x", at<&S::globSettings, &W::x>).lead(placeRun<&S::globSettings>),
    number("glob settings y", at<&S::globSettings, &W::y>).in(placeRun<&S::globSettings>),
    number("glob settings width", at<&S::globSettings, &W::width>).lead(sizeRun<&S::globSettings>),
    number("glob settings height", at<&S::globSettings, &W::height>).in(sizeRun<&S::globSettings>),
    number("import settings x", at<&S::importWindow, &W::x>).lead(placeRun<&S::importWindow>),
    number("import settings y", at<&S::importWindow, &W::y>).in(placeRun<&S::importWindow>),
    number("import settings width", at<&S::importWindow, &W::width>).lead(sizeRun<&S::importWindow>),
    number("import settings height", at<&S::importWindow, &W::height>).in(sizeRun<&S::importWindow>),
    number("new web settings x", at<&S::newWeb, &W::x>).lead(placeRun<&S::newWeb>),
    number("new web settings y", at<&S::newWeb, &W::y>).in(placeRun<&S::newWeb>),
    number("new web settings width", at<&S::newWeb, &W::width>).lead(sizeRun<&S::newWeb>),
    number("new web settings height", at<&S::newWeb, &W::height>).in(sizeRun<&S::newWeb>),
    number("new ftp settings x", at<&S::newFtp, &W::x>).lead(placeRun<&S::newFtp>),
    number("new ftp settings y", at<&S::newFtp, &W::y>).in(placeRun<&S::newFtp>),
    number("new ftp settings width", at<&S::newFtp, &W::width>).lead(sizeRun<&S::newFtp>),
    number("new ftp settings height", at<&S::newFtp, &W::height>).in(sizeRun<&S::newFtp>),
    number("new gopher settings x", at<&S::newGopher, &W::x>).lead(placeRun<&S::newGopher>),
    number("new gopher settings y", at<&S::newGopher, &W::y>).in(placeRun<&S::newGopher>),
    number("new gopher settings width", at<&S::newGopher, &W::width>).lead(sizeRun<&S::newGopher>),
    number("new gopher settings height", at<&S::newGopher, &W::height>).in(sizeRun<&S::newGopher>),
    number("ftp details x", at<&S::ftpDetailsX>).lead(kFtpDetails),
    // Written with x, but read without it too.
    number("ftp details y", at<&S::ftpDetailsY>).when(kFtpDetails.written),
    // A client that is none is written empty: leaving "ftp client" out would
    // make the next load drop the other five. Missing, it is empty.
    maybeText("ftp client", maybeAt<&S::ftpClient, &S::hasFtpClient>).lead(kClients).fallback(""),
    maybeText("ftp params", maybeAt<&S::ftpParams, &S::hasFtpParams>).in(kClients),
    maybeText("web client", maybeAt<&S::webClient, &S::hasWebClient>).in(kClients),
    maybeText("web params", maybeAt<&S::webParams, &S::hasWebParams>).in(kClients),
    maybeText("gopher client", maybeAt<&S::gopherClient, &S::hasGopherClient>).in(kClients),
    maybeText("gopher params", maybeAt<&S::gopherParams, &S::hasGopherParams>).in(kClients),
    flag("startup", at<&S::startup>),
    flag("show toolbar", at<&S::showToolbar>),
    flag("small icons", at<&S::smallIcons>),
    flag("use http proxy", at<&S::useHttpProxy>).lead(kProxy),
    text("http proxy host", at<&S::httpProxyHost>).in(kProxy).fallback(""),
    port("http proxy port", at<&S::httpProxyPort>).in(kProxy).fallback(8080, Fallback::WhereMissing),
    flag("http proxy needs", at<&S::httpProxyNeeds>).in(kProxy).lead(kProxyLogin),
    text("http proxy user", at<&S::httpProxyUser>).in(kProxyLogin).fallback(""),
    text("http proxy pass", at<&S::httpProxyPass>).in(kProxyLogin).fallback(""),
    flag("show settings", at<&S::showSettings>),
    maybeText("ftp user", maybeAt<&S::ftpUser, &S::hasFtpUser>).when(isSet<&S::hasFtpUser>),
    maybeText("ftp password", maybeAt<&S::ftpPassword, &S::hasFtpPassword>).when(isSet<&S::hasFtpPassword>),
    text("def cmd", at<&S::defCmd>),
    text("def sound file", at<&S::defSoundFile>),
    ProfileKey{"def notify", Spelling::NotifyFlags, at<&S::defNotify>},
    number("def check interval", at<&S::defCheckInterval>),
    number("time out", at<&S::timeOutMs>),
    number("max conn", at<&S::maxConn>),
};

// A 16-bit value within low..65535 (a wider one would wrap into another value).
void readSixteenBits(const IniFile& ini, const char* key, uint16_t& value, int low) {
    const std::optional<int> v = ini.integer(kSection, key);
    if (v && *v >= low && *v <= UINT16_MAX) value = static_cast<uint16_t>(*v);
}

// Reads a key that is there into its place; text it cannot read leaves the value.
void readValue(const IniFile& ini, const ProfileKey& k, const Place& place) {
    switch (k.spelling) {
    case Spelling::Flag:
        *std::get<bool*>(place) = ini.text(kSection, k.name) == std::optional<std::string>("t");
        break;
    case Spelling::Number:
        if (auto v = ini.integer(kSection, k.name)) *std::get<int*>(place) = *v;
        break;
    case Spelling::Port:
        readSixteenBits(ini, k.name, *std::get<uint16_t*>(place), 0);
        break;
    case Spelling::NotifyFlags:
        readSixteenBits(ini, k.name, *std::get<uint16_t*>(place), INT16_MIN);
        break;
    case Spelling::Text:
        if (auto v = ini.text(kSection, k.name)) *std::get<std::string*>(place) = *v;
        break;
    case Spelling::MaybeText:
        if (auto v = ini.text(kSection, k.name)) {
            const MaybeText maybe = std::get<MaybeText>(place);
            *maybe.text = *v;
            *maybe.has = true;
        }
        break;
    case Spelling::FontFlags:
        if (auto v = ini.text(kSection, k.name)) {
            FontSetting& font = *std::get<FontSetting*>(place);
            font.bold = v->find('b') != std::string::npos;
            font.outline = v->find('o') != std::string::npos;
            font.underscore = v->find('u') != std::string::npos;
            font.italic = v->find('i') != std::string::npos;
            font.strikeout = v->find('s') != std::string::npos;
        }
        break;
    case Spelling::ButtonView:
        if (auto v = ini.text(kSection, k.name)) {
            int& view = *std::get<int*>(place);
            if (*v == "b") view = ButtonBitmaps;
            else if (*v == "t") view = ButtonText;
            else if (*v == "bt") view = ButtonBoth;
        }
        break;
    }
}

void setFallback(const ProfileKey& k, const Place& place) {
    switch (k.spelling) {
    case Spelling::Flag:
        *std::get<bool*>(place) = k.fallbackNumber != 0;
        break;
    case Spelling::Number:
        *std::get<int*>(place) = k.fallbackNumber;
        break;
    case Spelling::Port:
    case Spelling::NotifyFlags:
        *std::get<uint16_t*>(place) = static_cast<uint16_t>(k.fallbackNumber);
        break;
    case Spelling::Text:
        *std::get<std::string*>(place) = k.fallbackText;
        break;
    case Spelling::MaybeText: {
        const MaybeText maybe = std::get<MaybeText>(place);
        *maybe.has = k.fallbackText != nullptr;
        *maybe.text = k.fallbackText ? k.fallbackText : "";
        break;
    }
    case Spelling::FontFlags:
    case Spelling::ButtonView:
        break;
    }
}

void writeValue(IniFile& ini, const ProfileKey& k, const Place& place) {
    switch (k.spelling) {
    case Spelling::Flag:
        ini.setText(kSection, k.name, *std::get<bool*>(place) ? "t" : "f");
        break;
    case Spelling::Number:
        ini.setInteger(kSection, k.name, *std::get<int*>(place));
        break;
    case Spelling::Port:
    case Spelling::NotifyFlags:
        ini.setInteger(kSection, k.name, *std::get<uint16_t*>(place));
        break;
    case Spelling::Text:
        ini.setText(kSection, k.name, *std::get<std::string*>(place));
        break;
    case Spelling::MaybeText:
        ini.setText(kSection, k.name, *std::get<MaybeText>(place).text);
        break;
    case Spelling::FontFlags: {
        const FontSetting& font = *std::get<FontSetting*>(place);
        const std::string flags{font.bold ? 'b' : ' ', font.outline ? 'o' : ' ', font.underscore ? 'u' : ' ',
                                font.italic ? 'i' : ' ', font.strikeout ? 's' : ' '};
        ini.setPaddedText(kSection, k.name, flags);
        break;
    }
    case Spelling::ButtonView: {
        const int view = *std::get<int*>(place);
        ini.setText(kSection, k.name, view == ButtonText ? "t" : view == ButtonBitmaps ? "b" : "bt");
        break;
    }
    }
}

enum class RunState { Read, Shut, Skipped };

// Reads the profile's keys into settings, each by its run and fallback.
void readSettings(const IniFile& ini, S& s) {
    RunState run = RunState::Read;
    for (const ProfileKey& k : kProfileKeys) {
        RunState state = k.follows ? run : RunState::Read;
        if (k.leads && state == RunState::Read) {
            if (k.leads->readIf && !k.leads->readIf(s)) state = RunState::Skipped;
            else if (!ini.contains(kSection, k.name)) state = RunState::Shut;  // the lead itself included
        }
        const Place place = k.value(s);
        const unsigned fallbackHere = state == RunState::Read   ? Fallback::WhereMissing
                                      : state == RunState::Shut ? Fallback::WhereShut
                                                                : Fallback::Never;
        if (k.fallbackWhere & fallbackHere) setFallback(k, place);
        if (state == RunState::Read) readValue(ini, k, place);
        if (!k.leads) continue;
        // A flag opens its run only where it is "t".
        if (state == RunState::Read && k.spelling == Spelling::Flag && !*std::get<bool*>(place))
            state = RunState::Shut;
        run = state;
        if (k.leads->mark && state != RunState::Skipped && (state == RunState::Read || !k.leads->markKept))
            *std::get<bool*>(k.leads->mark(s)) = state == RunState::Read;
    }
    // The main window always has a place: the top left corner where none is stored.
    s.mainWindow.hasPosition = true;
    if (s.proxyFromCommandLine) s.useHttpProxy = true;  // and its login stays as given
    else s.proxyAuthorization = s.httpProxyNeeds ? base64Encode(s.httpProxyUser + ":" + s.httpProxyPass) : "";
}

void writeSettings(S s, IniFile& ini) {
    for (const ProfileKey& k : kProfileKeys)
        if (!k.writtenIf || k.writtenIf(s)) writeValue(ini, k, k.value(s));
}

}  // namespace

namespace ProgramSettings {

bool profileExists(const std::string& path) {
    IniFile ini;
    return ini.load(IniFile::resolveName(path)) && ini.hasSection(kSection);
}

bool load(const std::string& path) {
    IniFile ini;
    if (!ini.load(IniFile::resolveName(path)) || !ini.hasSection(kSection)) return false;
    update([&ini](SettingsValues& s) { readSettings(ini, s); });
    return true;
}

bool save(const std::string& path) {
    const std::string name = IniFile::resolveName(path);
    IniFile ini;
    if (!ini.load(name) && ::access(name.c_str(), F_OK) == 0) return false;  // keep what we cannot read
    writeSettings(snapshot(), ini);
    return ini.save(name);
}

// ---- vigil.cli ----

namespace {
std::mutex clientMutex;
std::vector<ClientParam>& clientTable() {
    static std::vector<ClientParam> table;
    return table;
}
}  // namespace

void loadClientList(const std::string& path) {
    std::vector<ClientParam> table;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (bool first = true; readLine(in, line); first = false) {
        if (first) dropByteOrderMark(line);
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == line.size()) continue;
        // A template may hold '=' itself (a query string): keep all of it.
        table.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    std::lock_guard<std::mutex> g(clientMutex);
    clientTable() = std::move(table);
}

std::vector<ClientParam> clientParams() {
    std::lock_guard<std::mutex> g(clientMutex);
    return clientTable();
}

// ---- First run ----

namespace {

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::vector<std::string> pathList(const std::string& text) {
    std::vector<std::string> dirs;
    for (std::string& d : splitString(text, ':', true))
        if (!d.empty()) dirs.push_back(std::move(d));
    return dirs;
}

bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The program of a .desktop file's Exec line: up to the first blank, or the
// whole quoted path when it is quoted.
std::optional<std::string> execProgram(const std::string& desktopFile) {
    IniFile desktop;
    if (!desktop.load(desktopFile)) return std::nullopt;
    std::optional<std::string> exec = desktop.text("Desktop Entry", "Exec");
    if (!exec || exec->empty()) return std::nullopt;
    std::string program;
    if ((*exec)[0] == '"') {
        const size_t close = exec->find('"', 1);
        program = exec->substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        program = exec->substr(0, exec->find(' '));
    }
    if (program.empty()) return std::nullopt;
    return program;
}

std::optional<std::string> desktopHttpHandler() {
    const std::string home = envOr("HOME", "");
    const std::string configHome = envOr("XDG_CONFIG_HOME", home + "/.config");
    const std::string dataHome = envOr("XDG_DATA_HOME", home + "/.local/share");
    std::vector<std::string> dataDirs{dataHome};
    for (std::string& d : pathList(envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))) dataDirs.push_back(d);

    std::vector<std::string> lists{configHome + "/mimeapps.list"};
    for (const std::string& d : pathList(envOr("XDG_CONFIG_DIRS", "/etc/xdg"))) lists.push_back(d + "/mimeapps.list");
    for (const std::string& d : dataDirs) lists.push_back(d + "/applications/mimeapps.list");

    for (const std::string& list : lists) {
        IniFile mimeapps;
        if (!mimeapps.load(list)) continue;
        const std::optional<std::string> ids = mimeapps.text("Default Applications", "x-scheme-handler/http");
        if (!ids) continue;
        for (const std::string& id : splitString(*ids, ';', true)) {
            if (id.empty()) continue;
            for (const std::string& d : dataDirs) {
                const std::string file = d + "/applications/" + id;
                if (!isFile(file)) continue;
                if (auto program = execProgram(file)) return program;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

void applyFirstRunClients() {
    // xdg-open even where it is missing: the name tells the user what to install.
    std::string client = "xdg-open";
    if (std::optional<std::string> handler = desktopHttpHandler()) client = *handler;
    update([&client](SettingsValues& s) {
        s.hasWebClient = s.hasWebParams = s.hasFtpClient = s.hasFtpParams = s.hasGopherClient = s.hasGopherParams = true;
        s.webClient = s.ftpClient = s.gopherClient = client;
        s.webParams = s.ftpParams = s.gopherParams = "%URL";
    });
}

}  // namespace ProgramSettings
