/*
 * Builds the FTP settings dialog on top of the shared Vigil settings dialog. The constructor lays
 * out the server, login and directory fields, then fill() loads them from the edited Vigil, from a
 * pasted address held in the record, or from the program defaults. firstProblem() reports the
 * first field that fails its check, and writeRecord() turns the entries into the caller's record,
 * putting fixed values in place of empty ones. MoreFtpSettingsDialog edits the record's look-for
 * file and ignore list directly, and changes them only when its own OK runs.
 */
#include "dialogs/ftp_settings_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/ftp_vigil.h"
#include "core/program_settings.h"
#include "dialogs/dialog_help.h"

namespace {

// An absent value shows as an empty field.
QString text(const std::optional<std::string>& value) {
    return QString::fromStdString(value.value_or(std::string()));
}

}  // namespace

FtpSettingsDialog::FtpSettingsDialog(int titleId, int target, FtpSettingsRecord* record, QWidget* owner)
    : FtpSettingsDialog(titleId, target, nullptr, record, owner) {}

FtpSettingsDialog::FtpSettingsDialog(int titleId, const FtpVigil* edited, FtpSettingsRecord* record,
                                     QWidget* owner)
    : FtpSettingsDialog(titleId, SettingsTarget::Edit, edited, record, owner) {}

// Both public constructors delegate here; a new Vigil passes a null edited pointer. The fields are
// added before finishLayout, and fill runs last because it writes into those widgets.
FtpSettingsDialog::FtpSettingsDialog(int titleId, int target, const FtpVigil* edited,
                                     FtpSettingsRecord* record, QWidget* owner)
    : VigilSettingsDialog(settingsTitleText(titleId, QStringLiteral("FTP Settings")), target,
                          HelpPanel::FtpSettings, owner),
      edited_(edited),
      record_(record) {
    addServerFields();
    addLoginFields(true);
    directory_ = addField(QStringLiteral("Directory:"), QStringLiteral("directory"), true);
    finishLayout(true);
    fill();
}

void FtpSettingsDialog::fill() {
    // Editing a Vigil that no longer exists returns at once, which leaves every field empty.
    if (editing()) {
        if (!edited_) return;
        showEdited(*edited_, record_->program);
        showStored(directory_, edited_->directory().value_or(std::string()));
        showStored(user_, edited_->user());
        showStored(password_, edited_->password());
        return;
    }
    showDefaults();
    // The program-wide default FTP login counts only when its has-flag is set; otherwise it is
    // treated as absent and shows as an empty field.
    const SettingsValues s = ProgramSettings::snapshot();
    const std::optional<std::string> ftpUser = s.hasFtpUser ? std::optional<std::string>(s.ftpUser) : std::nullopt;
    const std::optional<std::string> ftpPassword =
        s.hasFtpPassword ? std::optional<std::string>(s.ftpPassword) : std::nullopt;
    // A pasted address supplies its own server and directory; a user or password it lacks falls
    // back to the program default.
    if (target() == SettingsTarget::PastedUrl) {
        showPastedServer(record_->host, record_->port);
        directory_->setText(text(record_->directory));
        user_->setText(text(record_->user ? record_->user : ftpUser));
        password_->setText(text(record_->password ? record_->password : ftpPassword));
        return;
    }
    // A new Vigil starts on the standard FTP port.
    port_->setText(QStringLiteral("21"));
    user_->setText(text(ftpUser));
    password_->setText(text(ftpPassword));
}

std::optional<QString> FtpSettingsDialog::firstProblem() const {
    // The checks run in field order and the first failing one's message is returned, so a server
    // problem is reported before a login problem, and the interval is checked only when every
    // field passes.
    if (auto problem = serverProblem()) return problem;
    if (auto problem = controlProblem(user_, QStringLiteral("Must enter a valid user name"))) return problem;
    if (auto problem = controlProblem(password_, QStringLiteral("Must enter a valid password"))) return problem;
    if (auto problem = controlProblem(directory_, QStringLiteral("Must enter a valid directory"))) return problem;
    return intervalProblem(true);
}

void FtpSettingsDialog::writeRecord() {
    FtpSettingsRecord& r = *record_;
    writeSharedFields(r);
    writeServer(r);
    const std::string directory = entryText(directory_);
    // Empty entries are stored as fixed values (the root directory, the user anonymous and the
    // AnonymousFtpPassword constant), so the record never holds an empty directory or login.
    r.directory = directory.empty() ? std::string("/") : directory;
    const std::string user = entryText(user_);
    r.user = user.empty() ? std::string("anonymous") : user;
    const std::string password = entryText(password_);
    r.password = password.empty() ? std::string(AnonymousFtpPassword) : password;
    r.program = programText();
}

void FtpSettingsDialog::openMore() {
    showMore<MoreFtpSettingsDialog>(record_);
}

// fileList_ is built from ignoreFiles_ and files_. This works only because those members are
// declared, and so initialized, before it.
MoreFtpSettingsDialog::MoreFtpSettingsDialog(FtpSettingsRecord* record, QWidget* owner)
    : ModalDialog(QStringLiteral("More FTP Settings"), owner),
      record_(record),
      lookForBox_(new QCheckBox(QStringLiteral("Look for file:"), this)),
      lookFor_(new QLineEdit(this)),
      ignoreFiles_(new QCheckBox(QStringLiteral("Ignore these files:"), this)),
      files_(new QPlainTextEdit(this)),
      fileList_(ignoreFiles_, files_) {
    lookForBox_->setObjectName(QStringLiteral("lookForBox"));
    lookFor_->setObjectName(QStringLiteral("lookFor"));
    ignoreFiles_->setObjectName(QStringLiteral("ignoreFilesBox"));
    files_->setObjectName(QStringLiteral("files"));
    files_->setLineWrapMode(QPlainTextEdit::NoWrap);

    QVBoxLayout* client = makeClientLayout();
    auto* lookRow = new QHBoxLayout;
    lookRow->addWidget(lookForBox_);
    lookRow->addWidget(lookFor_, 1);
    client->addLayout(lookRow);
    client->addSpacing(6);
    client->addWidget(ignoreFiles_);
    client->addWidget(files_, 1);
    addOkCancelRow(client, [this] { ok(); });

    // The box is ticked exactly when the record has a look-for file. lookForShown_ keeps the text
    // that was shown so that ok() can tell whether it was edited.
    lookForBox_->setChecked(record_->lookForFile.has_value());
    lookForShown_ = text(record_->lookForFile);
    lookFor_->setText(lookForShown_);
    fileList_.show(record_->ignoreFiles);
    resize(380, 300);
}

void MoreFtpSettingsDialog::ok() {
    // An unticked box or a blank name drops the look-for file. An unchanged entry leaves the
    // record's value as it was, so a stored name is not rewritten through QString's UTF-8
    // conversion.
    if (!lookForBox_->isChecked() || lookFor_->text().isEmpty()) {
        record_->lookForFile.reset();
    } else if (lookFor_->text() != lookForShown_) {
        record_->lookForFile = lookFor_->text().toStdString();
    }
    // The ignore list goes back through the ListEditor, which also receives the record's
    // filesChanged flag.
    fileList_.apply(record_->ignoreFiles, record_->filesChanged);
    done(DialogResult::Ok);
}
