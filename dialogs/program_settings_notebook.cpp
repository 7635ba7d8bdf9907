/*
 * Builds the program-wide settings dialog as seven tabs: the FTP, Web and Gopher client pages,
 * then Global Overrides, Preferences, Defaults and Proxies. It moves values between its widgets
 * and the ProgramSettings and NotifyOverrides stores. fill() loads every page from fresh
 * snapshots. Each Reset and Browse button carries a command id that command() dispatches, while
 * Help ids go to the caller's help callback. apply() writes everything back in one NotifyOverrides
 * update and one ProgramSettings update, storing several text fields only when the user changed
 * them; openProgramSettingsNotebook runs the dialog, applies it and saves the profile.
 */
#include "dialogs/program_settings_notebook.h"

#include "dialogs/stored_placement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <optional>

#include "core/notify_overrides.h"
#include "core/program_settings.h"
#include "core/text_utils.h"
#include "core/vigil.h"
#include "platform/ascii_text.h"
#include "platform/files.h"

namespace {

// Command ids of the pages' buttons.
namespace Cmd {
// Command ids of the buttons. command() looks an id up in kHelpPanels before its switch, so every
// id here must be distinct across all these lines.
constexpr int BrowseFtp = 622, BrowseWeb = 629, BrowseGopher = 642;
constexpr int ResetFtp = 673, ResetWeb = 676, ResetGopher = 679;
constexpr int HelpFtp = 675, HelpWeb = 678, HelpGopher = 681;
constexpr int ResetOverrides = 682, HelpOverrides = 684, BrowseOverrideSound = 708;
constexpr int ResetPreferences = 1080, HelpPreferences = 1081;
constexpr int ResetDefaults = 1071, HelpDefaults = 1072;
constexpr int BrowseProgram = 1061, BrowseSound = 1067;
constexpr int ResetProxies = 1002, HelpProxies = 1003;
}  // namespace Cmd

// Pairs a Help button's command id with the panel number handed to the help callback.
struct HelpPanel {
    int command;
    int panel;
};
const HelpPanel kHelpPanels[] = {
    {Cmd::HelpFtp, 201},         {Cmd::HelpWeb, 202},      {Cmd::HelpGopher, 203},  {Cmd::HelpOverrides, 204},
    {Cmd::HelpPreferences, 205}, {Cmd::HelpDefaults, 206}, {Cmd::HelpProxies, 207},
};

// What differs between the three client pages.
struct ClientPageText {
    const char* tab;
    const char* client;
    const char* params;
    int browseId, resetId, helpId;
    const char* clientName;
    const char* paramsName;
};
// Indexed by ClientPage, so the rows must stay in FtpPage, WebPage, GopherPage order. clientName
// and paramsName become the object names of the entries.
const ClientPageText kClientPages[] = {
    {"FTP Settings", "FTP Client", "FTP Client Parameters", Cmd::BrowseFtp, Cmd::ResetFtp, Cmd::HelpFtp,
     "ftpClient", "ftpParams"},
    {"Web Settings", "Web Client", "Web Client Parameters", Cmd::BrowseWeb, Cmd::ResetWeb, Cmd::HelpWeb,
     "webClient", "webParams"},
    {"Gopher Settings", "Gopher Client", "Gopher Client Parameters", Cmd::BrowseGopher,
     Cmd::ResetGopher, Cmd::HelpGopher, "gopherClient", "gopherParams"},
};

// The client settings of one page: program, parameters, and whether each is set.
struct ClientFields {
    // Pointers to members let one loop read and write the settings of all three pages; the rows
    // follow the same ClientPage order as kClientPages.
    std::string SettingsValues::*client;
    bool SettingsValues::*hasClient;
    std::string SettingsValues::*params;
    bool SettingsValues::*hasParams;
};
const ClientFields kClientFields[] = {
    {&SettingsValues::ftpClient, &SettingsValues::hasFtpClient, &SettingsValues::ftpParams,
     &SettingsValues::hasFtpParams},
    {&SettingsValues::webClient, &SettingsValues::hasWebClient, &SettingsValues::webParams,
     &SettingsValues::hasWebParams},
    {&SettingsValues::gopherClient, &SettingsValues::hasGopherClient, &SettingsValues::gopherParams,
     &SettingsValues::hasGopherParams},
};

// One list per spin button: message boxes, tones, sound files. A spin's value is an index into its
// list and is exchanged through overridePosition and setOverridePosition, so these texts must keep
// the order those functions use.
const QStringList kOverrideItems[] = {
    {"Don't override message boxes", "Show message boxes for all Vigils", "Don't show message boxes for any Vigils"},
    {"Don't override tones", "Play tones for all Vigils", "Don't play tones for any Vigils"},
    {"Don't override sound files", "Play sound file for all Vigils", "Don't play sound files for any Vigils"},
};
const char* const kOverrideNames[] = {"boxOverride", "toneOverride", "soundOverride"};

const char* const kUnits[] = {"Minute(s)", "Hour(s)", "Day(s)"};
// Seconds per unit, parallel to kUnits and to the items of the interval combo box.
const long kUnitSeconds[] = {60, 3600, 86400};

// A spin button that steps through a fixed list of texts; its value is the
// index of the text shown.
class TextSpinButton : public QSpinBox {
public:
    // The range runs from 0 to the last index with wrapping, so stepping past either end comes
    // round to the other. The text is read-only, so only the arrows change the value.
    TextSpinButton(const QStringList& items, QWidget* parent) : QSpinBox(parent), items_(items) {
        setRange(0, static_cast<int>(items_.size()) - 1);
        setWrapping(true);
        lineEdit()->setReadOnly(true);
    }

protected:
    // An out-of-range value gives an empty text, as QStringList::value does.
    QString textFromValue(int value) const override { return items_.value(value); }
    // Text that is not in the list would give -1 from indexOf; it is raised to 0.
    int valueFromText(const QString& text) const override { return std::max(0, static_cast<int>(items_.indexOf(text))); }
    // Only an exact item text is accepted; any partial text is refused outright.
    QValidator::State validate(QString& text, int&) const override {
        return items_.contains(text) ? QValidator::Acceptable : QValidator::Invalid;
    }

private:
    QStringList items_;
};


// Saturates instead of wrapping: 3000000000 gives INT_MAX and -3000000000 gives INT_MIN.
int clampToInt(long long n) {
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, n)));
}

QString fromStd(const std::string& s) { return QString::fromStdString(s); }
std::string toStd(const QLineEdit* entry) { return entry->text().toStdString(); }

// A maxLength of 0 keeps Qt's default limit.
QLineEdit* entry(const char* name, int maxLength = 0) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QLineEdit* numberEntry(const char* name) {
    QLineEdit* e = entry(name);
    // Wide enough for twelve digits plus a small margin.
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12 + 12);
    return e;
}

QCheckBox* checkBox(const QString& text, const char* name) {
    auto* box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

ProgramSettingsNotebook::ProgramSettingsNotebook(QWidget* owner, HelpPanelRequest showHelp)
    : QDialog(owner), showHelp_(std::move(showHelp)) {
    setWindowTitle(QStringLiteral("Tervane Settings Notebook"));
    // Every Browse goes through this function object, which opens Qt's open-file dialog with this
    // dialog as its parent.
    chooseFile = [this](const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, QString(), filter);
    };

    notebook_ = new QTabWidget(this);
    notebook_->setObjectName(QStringLiteral("notebook"));
    notebook_->tabBar()->setUsesScrollButtons(false);  // every tab in sight
    notebook_->addTab(buildClientPage(FtpPage), QString::fromLatin1(kClientPages[FtpPage].tab));
    notebook_->addTab(buildClientPage(WebPage), QString::fromLatin1(kClientPages[WebPage].tab));
    notebook_->addTab(buildClientPage(GopherPage), QString::fromLatin1(kClientPages[GopherPage].tab));
    notebook_->addTab(buildOverridesPage(), QStringLiteral("Global Overrides"));
    notebook_->addTab(buildPreferencesPage(), QStringLiteral("Preferences"));
    notebook_->addTab(buildDefaultsPage(), QStringLiteral("Defaults"));
    notebook_->addTab(buildProxiesPage(), QStringLiteral("Proxies"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(notebook_);

    // fill() runs last because it writes into widgets that the page builders create.
    fill();
}

// ---- Building the pages ----

QWidget* ProgramSettingsNotebook::commandButton(const QString& text, int id) {
    // The object name command<id> lets a button be found by its id; a click calls command() with
    // that id.
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("command%1").arg(id));
    // Without this, a focused button would become the dialog's default, and Enter pressed in an
    // entry would press it.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, id] { command(id); });
    return button;
}

QWidget* ProgramSettingsNotebook::withResetAndHelp(QWidget* page, int resetId, int helpId) {
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(commandButton(QStringLiteral("Reset"), resetId));
    buttons->addWidget(commandButton(QStringLiteral("Help"), helpId));
    buttons->addStretch(1);
    // The static_cast relies on the page having been made by newPage, whose layout is a
    // QVBoxLayout. The stretch pushes the Reset and Help row to the bottom.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addStretch(1);
    layout->addLayout(buttons);
    return page;
}

namespace {

// Returns the page and hands its vertical layout back through the reference.
QWidget* newPage(QVBoxLayout*& layout) {
    auto* page = new QWidget;
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    return page;
}

// A label and its field on one row of a grid.
void labelledRow(QGridLayout* grid, int row, const char* label, QWidget* field, Qt::Alignment align = {}) {
    grid->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
    grid->addWidget(field, row, 1, align);
}

// An entry with its Browse button on one row.
QHBoxLayout* entryWithButton(QLineEdit* e, QWidget* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(e, 1);
    row->addWidget(button);
    return row;
}

}  // namespace

QWidget* ProgramSettingsNotebook::buildClientPage(ClientPage which) {
    const ClientPageText& t = kClientPages[which];
    QVBoxLayout* layout = nullptr;
    QWidget* page = newPage(layout);
    // Each client page's entries are stored by page index so that fill, reset, browse and apply
    // can reach them; both accept up to 2048 characters.
    clientEntry_[which] = entry(t.clientName, 2048);
    paramsEntry_[which] = entry(t.paramsName, 2048);
    layout->addWidget(new QLabel(QString::fromLatin1(t.client)));
    layout->addLayout(entryWithButton(clientEntry_[which], commandButton(QStringLiteral("Browse..."), t.browseId)));
    layout->addSpacing(16);
    layout->addWidget(new QLabel(QString::fromLatin1(t.params)));
    layout->addWidget(paramsEntry_[which]);
    return withResetAndHelp(page, t.resetId, t.helpId);
}

QWidget* ProgramSettingsNotebook::buildOverridesPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = newPage(layout);
    // The three spins are stored in the same order as kOverrideItems, which is also the order
    // resetOverrides and apply read them in.
    for (int i = 0; i < 3; ++i) {
        overrideSpin_[i] = new TextSpinButton(kOverrideItems[i], page);
        overrideSpin_[i]->setObjectName(QString::fromLatin1(kOverrideNames[i]));
        layout->addWidget(overrideSpin_[i]);
        layout->addSpacing(6);
    }
    overrideSound_ = entry("overrideSound", 1024);
    layout->addLayout(entryWithButton(overrideSound_, commandButton(QStringLiteral("Browse..."), Cmd::BrowseOverrideSound)));
    return withResetAndHelp(page, Cmd::ResetOverrides, Cmd::HelpOverrides);
}

QWidget* ProgramSettingsNotebook::buildPreferencesPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = newPage(layout);
    checkChanged_ = checkBox(QStringLiteral("Check Vigils after they've changed."), "checkChanged");
    startup_ = checkBox(QStringLiteral("Check all Vigils on program startup"), "startup");
    showSettings_ = checkBox(QStringLiteral("Show Settings Dialog on drag'n'drop only when needed"), "showSettings");
    layout->addWidget(checkChanged_);
    layout->addWidget(startup_);
    layout->addWidget(showSettings_);
    layout->addSpacing(6);

    auto* numbers = new QGridLayout;
    // The time-out is shown in whole seconds: resetPreferences divides the stored milliseconds by
    // 1000, and apply multiplies back.
    timeOut_ = numberEntry("timeOut");
    maxConn_ = numberEntry("maxConn");
    labelledRow(numbers, 0, "Connection time-out:", timeOut_);
    labelledRow(numbers, 1, "Maximum number of connections:", maxConn_);
    numbers->setColumnStretch(2, 1);
    layout->addLayout(numbers);
    layout->addSpacing(6);

    auto* group = new QGroupBox(QStringLiteral("Email settings"));
    auto* grid = new QGridLayout(group);
    userEmail_ = entry("userEmail", 2048);
    smtpHost_ = entry("smtpHost");
    smtpPort_ = numberEntry("smtpPort");
    labelledRow(grid, 0, "Your email address", userEmail_);
    labelledRow(grid, 1, "SMTP Host", smtpHost_);
    labelledRow(grid, 2, "Port", smtpPort_, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    return withResetAndHelp(page, Cmd::ResetPreferences, Cmd::HelpPreferences);
}

QWidget* ProgramSettingsNotebook::buildDefaultsPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = newPage(layout);
    ftpUser_ = entry("ftpUser");
    ftpPassword_ = entry("ftpPassword");
    ftpPassword_->setEchoMode(QLineEdit::Password);
    layout->addWidget(new QLabel(QStringLiteral("Default FTP User Name")));
    layout->addWidget(ftpUser_);
    layout->addWidget(new QLabel(QStringLiteral("Default FTP Password")));
    layout->addWidget(ftpPassword_);
    layout->addSpacing(6);

    auto* every = new QGroupBox(QStringLiteral("Check Every"));
    auto* everyRow = new QHBoxLayout(every);
    interval_ = numberEntry("interval");
    intervalUnit_ = new QComboBox;
    intervalUnit_->setObjectName(QStringLiteral("intervalUnit"));
    for (const char* unit : kUnits) intervalUnit_->addItem(QString::fromLatin1(unit));
    everyRow->addWidget(interval_);
    everyRow->addWidget(intervalUnit_);
    everyRow->addStretch(1);
    layout->addWidget(every);

    auto* notification = new QGroupBox(QStringLiteral("Notification"));
    auto* grid = new QGridLayout(notification);
    runProgram_ = checkBox(QStringLiteral("Execute program:"), "runProgram");
    program_ = entry("program");
    messageBox_ = checkBox(QStringLiteral("Message box"), "messageBox");
    tone_ = checkBox(QStringLiteral("Play tone"), "tone");
    sound_ = checkBox(QStringLiteral("Play sound file:"), "sound");
    soundFile_ = entry("soundFile");
    email_ = checkBox(QStringLiteral("Send email to"), "email");
    emailList_ = entry("emailList");
    grid->addWidget(runProgram_, 0, 0);
    grid->addWidget(program_, 0, 1);
    grid->addWidget(commandButton(QStringLiteral("Browse..."), Cmd::BrowseProgram), 0, 2);
    grid->addWidget(messageBox_, 1, 0);
    grid->addWidget(tone_, 2, 0);
    grid->addWidget(sound_, 3, 0);
    grid->addWidget(soundFile_, 3, 1);
    grid->addWidget(commandButton(QStringLiteral("Browse..."), Cmd::BrowseSound), 3, 2);
    grid->addWidget(email_, 4, 0);
    grid->addWidget(emailList_, 4, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(notification);
    return withResetAndHelp(page, Cmd::ResetDefaults, Cmd::HelpDefaults);
}

QWidget* ProgramSettingsNotebook::buildProxiesPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = newPage(layout);
    auto* group = new QGroupBox(QStringLiteral("HTTP Proxy"));
    auto* grid = new QGridLayout(group);
    useProxy_ = checkBox(QStringLiteral("Use HTTP Proxy"), "useProxy");
    proxyHost_ = entry("proxyHost");
    proxyPort_ = numberEntry("proxyPort");
    // '&' marks a shortcut key in a button text; doubled it shows itself.
    proxyNeeds_ = checkBox(QStringLiteral("Needs User Name && Password"), "proxyNeeds");
    proxyUser_ = entry("proxyUser");
    proxyPass_ = entry("proxyPass");
    proxyPass_->setEchoMode(QLineEdit::Password);
    grid->addWidget(useProxy_, 0, 0, 1, 2);
    labelledRow(grid, 1, "Host", proxyHost_);
    labelledRow(grid, 2, "Port", proxyPort_, Qt::AlignLeft);
    // An empty row 3, at least 8 pixels high, separates the server fields from the login fields.
    grid->setRowMinimumHeight(3, 8);
    grid->addWidget(proxyNeeds_, 4, 0, 1, 2);
    labelledRow(grid, 5, "User Name", proxyUser_);
    labelledRow(grid, 6, "Password", proxyPass_);
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    return withResetAndHelp(page, Cmd::ResetProxies, Cmd::HelpProxies);
}

// ---- Filling and Reset ----

void ProgramSettingsNotebook::fill() {
    // Client entries show the stored text whatever the has-flags say. setText clears QLineEdit's
    // modified flag, so nothing filled here counts as changed in apply.
    const SettingsValues s = ProgramSettings::snapshot();
    for (int page = FtpPage; page <= GopherPage; ++page) {
        const ClientFields& f = kClientFields[page];
        clientEntry_[page]->setText(fromStd(s.*f.client));
        paramsEntry_[page]->setText(fromStd(s.*f.params));
    }
    resetOverrides();
    const GlobalOverrides overrides = NotifyOverrides::current();
    overrideSound_->setText(fromStd(overrides.overrideSoundFile.value_or(std::string())));
    resetPreferences();
    // showSettings and the FTP user and password are set only here, outside the Reset helpers, so
    // Reset on Preferences or Defaults leaves them as they are.
    showSettings_->setChecked(s.showSettings);
    ftpUser_->setText(fromStd(s.ftpUser));
    ftpPassword_->setText(fromStd(s.ftpPassword));
    showDefaults();
    resetProxies();
    // A proxy given on the command line is shown but locked; apply likewise leaves it alone.
    if (s.proxyFromCommandLine) {
        for (QWidget* w : std::initializer_list<QWidget*>{useProxy_, proxyHost_, proxyPort_, proxyNeeds_, proxyUser_,
                                                          proxyPass_})
            w->setEnabled(false);
    }
}

void ProgramSettingsNotebook::resetClientPage(ClientPage page) {
    const SettingsValues s = ProgramSettings::snapshot();
    const ClientFields& f = kClientFields[page];
    // The FTP client is always put back; the others only when there is one.
    if (page == FtpPage || s.*f.hasClient) clientEntry_[page]->setText(fromStd(s.*f.client));
    // Parameters come back only when they are set; otherwise the entry keeps its text and its
    // modified flag.
    if (s.*f.hasParams) paramsEntry_[page]->setText(fromStd(s.*f.params));
}

void ProgramSettingsNotebook::resetOverrides() {
    const GlobalOverrides o = NotifyOverrides::current();
    overrideSpin_[0]->setValue(overridePosition(o.showAllBoxes, o.showNoBoxes));
    overrideSpin_[1]->setValue(overridePosition(o.playAllTones, o.playNoTones));
    overrideSpin_[2]->setValue(overridePosition(o.playAllSounds, o.playNoSounds));
}

void ProgramSettingsNotebook::resetPreferences() {
    const SettingsValues s = ProgramSettings::snapshot();
    // Milliseconds are shown as whole seconds: 30500 shows as 30.
    timeOut_->setText(QString::number(s.timeOutMs / 1000));
    maxConn_->setText(QString::number(s.maxConn));
    startup_->setChecked(s.startup);
    checkChanged_->setChecked(s.checkChanged);
    smtpHost_->setText(fromStd(s.smtpHost));
    userEmail_->setText(fromStd(s.userEmail));
    smtpPort_->setText(QString::number(s.smtpPort));
}

void ProgramSettingsNotebook::showDefaults() {
    const SettingsValues s = ProgramSettings::snapshot();
    const long seconds = s.defCheckInterval;
    int unit = 0;
    // Picks the largest unit that divides the interval exactly. For 7200, it is not a whole number
    // of days but is a whole number of hours, so it shows 2 Hour(s); 0 divides by every unit and
    // shows 0 Day(s).
    if (seconds % 86400 == 0) unit = 2;
    else if (seconds % 3600 == 0) unit = 1;
    interval_->setText(QString::number(seconds / kUnitSeconds[unit]));
    intervalUnit_->setCurrentIndex(unit);

    tone_->setChecked(s.defNotify & NotifyFlags::Tone);
    sound_->setChecked(s.defNotify & NotifyFlags::SoundFile);
    runProgram_->setChecked(s.defNotify & NotifyFlags::Program);
    messageBox_->setChecked(s.defNotify & NotifyFlags::MessageBox);
    // The email box follows whether default addresses exist, not a notification flag. apply clears
    // the list when the box is unticked, which keeps the two in step.
    email_->setChecked(!s.defEmail.empty());
    emailList_->setText(fromStd(s.defEmail));
    program_->setText(fromStd(s.defCmd));
    soundFile_->setText(fromStd(s.defSoundFile));
}

void ProgramSettingsNotebook::resetProxies() {
    const SettingsValues s = ProgramSettings::snapshot();
    useProxy_->setChecked(s.useHttpProxy);
    proxyNeeds_->setChecked(s.httpProxyNeeds);
    proxyHost_->setText(fromStd(s.httpProxyHost));
    proxyPort_->setText(QString::number(s.httpProxyPort));
    proxyUser_->setText(fromStd(s.httpProxyUser));
    proxyPass_->setText(fromStd(s.httpProxyPass));
}

// ---- Commands ----

bool ProgramSettingsNotebook::command(int id) {
    // Help ids are checked first; with no help callback set, the id is still reported as handled.
    for (const HelpPanel& h : kHelpPanels) {
        if (h.command != id) continue;
        if (showHelp_) showHelp_(h.panel);
        return true;
    }
    switch (id) {
        case Cmd::BrowseFtp: browseClient(FtpPage); return true;
        case Cmd::BrowseWeb: browseClient(WebPage); return true;
        case Cmd::BrowseGopher: browseClient(GopherPage); return true;
        case Cmd::ResetFtp: resetClientPage(FtpPage); return true;
        case Cmd::ResetWeb: resetClientPage(WebPage); return true;
        case Cmd::ResetGopher: resetClientPage(GopherPage); return true;
        case Cmd::ResetOverrides: resetOverrides(); return true;
        case Cmd::BrowseOverrideSound:
            browseFile(overrideSound_, QStringLiteral("Select A Sound File"), QStringLiteral("*.wav"));
            return true;
        case Cmd::ResetPreferences: resetPreferences(); return true;
        case Cmd::ResetDefaults: showDefaults(); return true;
        case Cmd::BrowseProgram:
            browseFile(program_, QStringLiteral("Select A Program"), QString());
            return true;
        case Cmd::BrowseSound:
            browseFile(soundFile_, QStringLiteral("Select A Sound File"), QString());
            return true;
        case Cmd::ResetProxies: resetProxies(); return true;
        default: return false;
    }
}

void ProgramSettingsNotebook::browseClient(ClientPage page) {
    const std::string path = chooseFile(QString::fromLatin1(kClientPages[page].client), QString()).toStdString();
    // A cancelled chooser returns an empty path. That, or a file that cannot be read, leaves the
    // entry untouched.
    if (path.empty() || !fileReadable(path)) return;
    clientEntry_[page]->setText(fromStd(path));
    // setText cleared the modified flag; setting it again makes apply store the chosen program.
    clientEntry_[page]->setModified(true);

    // The part of the path past its folder, as folderOf measures it, is matched against the known
    // clients, ignoring case. The first match fills the parameters and marks them changed too;
    // known entries with an empty name never match.
    const std::string base = path.substr(folderOf(localPath(path)).size());
    for (const ProgramSettings::ClientParam& known : ProgramSettings::clientParams()) {
        if (known.first.empty() || !equalsNoCase(known.first, base)) continue;
        paramsEntry_[page]->setText(fromStd(known.second));
        paramsEntry_[page]->setModified(true);
        return;
    }
}

void ProgramSettingsNotebook::browseFile(QLineEdit* target, const QString& title, const QString& filter) {
    const QString path = chooseFile(title, filter);
    // A cancelled chooser leaves the text as it was; apply reads these entries without checking
    // their modified flag.
    if (!path.isEmpty()) target->setText(path);
}

// ---- Apply on close ----

void ProgramSettingsNotebook::apply() {
    // The three spin positions go back through setOverridePosition. The override sound file is
    // written only when the position sets playAllSounds; otherwise the stored file stays.
    NotifyOverrides::update([this](GlobalOverrides& o) {
        setOverridePosition(overrideSpin_[0]->value(), o.showAllBoxes, o.showNoBoxes);
        setOverridePosition(overrideSpin_[1]->value(), o.playAllTones, o.playNoTones);
        setOverridePosition(overrideSpin_[2]->value(), o.playAllSounds, o.playNoSounds);
        if (o.playAllSounds) o.overrideSoundFile = toStd(overrideSound_);
    });

    // Writes a value and sets its has-flag only when the user edited the entry or Browse marked
    // it. An untouched entry leaves both unchanged, so a default the user never touched stays
    // unset.
    auto changedOnly = [](const QLineEdit* e, std::string& value, bool& has) {
        if (!e->isModified()) return;
        value = toStd(e);
        has = true;
    };

    // The proxy is replaced in one step, as the Web checks copy it.
    ProgramSettings::update([&](SettingsValues& s) {
        // Client programs are kept as typed: file names here are case-sensitive.
        for (int page = FtpPage; page <= GopherPage; ++page) {
            const ClientFields& f = kClientFields[page];
            changedOnly(clientEntry_[page], s.*f.client, s.*f.hasClient);
            changedOnly(paramsEntry_[page], s.*f.params, s.*f.hasParams);
        }

        s.startup = startup_->isChecked();
        // 2147483 seconds is the most that fits an int in milliseconds (2147483000); anything
        // larger stores INT_MAX. A negative count or text with no number leaves the time-out as it
        // was.
        if (auto n = leadingNumber(timeOut_->text().toStdString()); n && *n >= 0)
            s.timeOutMs = *n > 2147483 ? INT_MAX : static_cast<int>(*n * 1000);
        // The connection count saturates at the int limits instead of wrapping.
        if (auto n = leadingNumber(maxConn_->text().toStdString())) s.maxConn = clampToInt(*n);
        s.showSettings = showSettings_->isChecked();
        s.checkChanged = checkChanged_->isChecked();
        s.userEmail = toStd(userEmail_);
        s.smtpHost = toStd(smtpHost_);
        // The port is cast to 16 bits as it is read; text with no leading number leaves the port
        // as it was.
        if (auto n = leadingNumber(smtpPort_->text().toStdString())) s.smtpPort = static_cast<uint16_t>(*n);

        // The default FTP login follows the changedOnly rule: only an edited field is stored.
        changedOnly(ftpUser_, s.ftpUser, s.hasFtpUser);
        changedOnly(ftpPassword_, s.ftpPassword, s.hasFtpPassword);

        // The proxy given on the command line stays as it was given.
        if (!s.proxyFromCommandLine) {
            s.useHttpProxy = useProxy_->isChecked();
            // With the proxy off, its host is cleared. The port is rewritten only when it was
            // edited, and text with no number then stores 0.
            if (s.useHttpProxy) {
                s.httpProxyHost = toStd(proxyHost_);
                if (proxyPort_->isModified())
                    s.httpProxyPort = static_cast<uint16_t>(leadingNumber(toStd(proxyPort_)).value_or(0));
            } else {
                s.httpProxyHost.clear();
            }
            s.httpProxyNeeds = proxyNeeds_->isChecked();
            // Credentials are kept only while both the proxy and its login are on. A user or
            // password that was not edited keeps its stored value, and the authorization text is
            // rebuilt from both, so user a and password b encode "a:b". Otherwise all three are
            // cleared.
            if (s.httpProxyNeeds && s.useHttpProxy) {
                if (proxyUser_->isModified()) s.httpProxyUser = toStd(proxyUser_);
                if (proxyPass_->isModified()) s.httpProxyPass = toStd(proxyPass_);
                s.proxyAuthorization = base64Encode(s.httpProxyUser + ":" + s.httpProxyPass);
            } else {
                s.httpProxyUser.clear();
                s.httpProxyPass.clear();
                s.proxyAuthorization.clear();
            }
        }

        uint16_t notify = 0;
        // The program and sound flags need a non-empty path, and the stored path is replaced only
        // then, so an unticked box keeps the previous default path.
        if (runProgram_->isChecked() && !program_->text().isEmpty()) {
            notify |= NotifyFlags::Program;
            s.defCmd = toStd(program_);
        }
        if (sound_->isChecked() && !soundFile_->text().isEmpty()) {
            notify |= NotifyFlags::SoundFile;
            s.defSoundFile = toStd(soundFile_);
        }
        if (tone_->isChecked()) notify |= NotifyFlags::Tone;
        if (messageBox_->isChecked()) notify |= NotifyFlags::MessageBox;
        // Email is flagged by the box alone. Unticking it clears the list, which is what
        // showDefaults reads the box state from.
        if (email_->isChecked()) {
            notify |= NotifyFlags::Email;
            s.defEmail = toStd(emailList_);
        } else {
            s.defEmail.clear();
        }
        s.defNotify = notify;

        // "5 min" reads as 5; a negative count or no number leaves the default.
        if (auto n = leadingNumber(interval_->text().toStdString()); n && *n >= 0)
            s.defCheckInterval =
                clampToInt(clampToInt(*n) * static_cast<long long>(kUnitSeconds[std::max(0, intervalUnit_->currentIndex())]));
    });
}

// ---- Opening ----

void openProgramSettingsNotebook(QWidget* owner, const std::string& profileName, HelpPanelRequest showHelp) {
    // exec runs inside showAtStoredPlace, which is given the globSettings placement member. After
    // it returns, whichever button closed the dialog, the fields are applied and the profile is
    // saved.
    ProgramSettingsNotebook notebook(owner, std::move(showHelp));
    showAtStoredPlace(notebook, &SettingsValues::globSettings, [&notebook] { return notebook.exec(); });
    notebook.apply();
    ProgramSettings::save(profileName);
}
