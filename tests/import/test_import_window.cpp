/*
 * Drives the import dialog the way a user does, through its combo box, path field, list and
 * buttons. `SetUp` swaps the file and folder pickers, the added-Vigil notice and the status
 * callback for lambdas, so tests can script the picker's answer and see every posted event. Posted
 * events land in an `EventLog`, which each test drains after letting Qt process its queue, so the
 * order of added positions and statuses can be compared. Other tests check the listed sources, the
 * file proposed per source, how imports add up until cleared or closed, and the window placement
 * kept in `ProgramSettings`.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/ftp_vigil.h"
#include "core/program_settings.h"
#include "core/vigil.h"
#include "core/vigil_list.h"
#include "import/import_sources.h"
#include "import/import_window.h"
#include "platform/qt/window_event.h"
#include "support/fresh_settings.h"
#include "support/qt_test_app.h"
#include "support/scratch_dir.h"
#include "support/window_test_helpers.h"

namespace {

// Same fixture layout as the importer tests, under the import folder of the fixtures directory.
std::string fixture(const std::string& name) { return std::string(TERVANE_FIXTURES_DIR) + "/import/" + name; }

// Qt's own, taken before any test puts a stand-in in its place.
const auto realChooseFile = importServices().chooseFile;

using Event = std::tuple<int, long, long>;

// The main window's "row added" event, posted for each imported Vigil.
constexpr int kVigilAdded = 1038;

// Stands in for the main window: records what is posted to it.
class EventLog : public WindowEventReceiver {
public:
    // Appends in arrival order, so `drain` returns events in the order they were posted.
    void handleWindowEvent(int id, long param1, long param2) override { events.emplace_back(id, param1, param2); }
    // `processEvents` first delivers anything still queued. `std::exchange` then hands back the
    // events and empties the log, so each drain sees only what came since the last one.
    std::vector<Event> drain() {
        QCoreApplication::processEvents();
        return std::exchange(events, {});
    }
    std::vector<Event> events;
};

// Status as the event id and the Vigil identifier as the first parameter, which is how the log
// shows `{NoChange, id, 0}`.
void postStatus(int status, int identifier) { postWindowEvent(status, identifier, 0); }

// A snapshot at call time; later additions do not change a vector already taken.
std::vector<std::shared_ptr<Vigil>> listed() { return vigilList().snapshot(); }

class ImportWindowTest : public ::testing::Test {
protected:
    // The test application must exist before any widget is built, so `testApp()` comes first.
    void SetUp() override {
        testApp();
        resetProgramSettings();
        setVigilStatusCallback(postStatus);
        // Posts the row-added event with the new Vigil's position; the log shows its second
        // parameter as 0.
        importServices().vigilAdded = [](long position) { postWindowEvent(kVigilAdded, position); };
        log = std::make_unique<EventLog>();
        // Records the proposed path and returns `fileAnswer`; `std::nullopt` plays a user who
        // cancels.
        importServices().chooseFile = [this](QWidget*, const QString&, const QString& proposed) {
            proposals.push_back(proposed);
            return fileAnswer;
        };
        // Shares `fileAnswer` with the file picker, so `importInto` works the same for folder
        // sources.
        importServices().chooseFolder = [this](QWidget*, const QString&, const QString& proposed) {
            folderProposals.push_back(proposed);
            return fileAnswer;
        };
    }

    // Picks a source and a file the way the user does: combo box, Browse, Import.
    void importInto(ImportWindow& window, int source, const std::string& file) {
        // The order matters: the source must be set before Browse so the picker belongs to it, and
        // Import reads the path that Browse put in the field.
        window.findChild<QComboBox*>()->setCurrentIndex(source);
        fileAnswer = QString::fromStdString(file);
        pushButton(window, "&Browse...")->click();
        pushButton(window, "&Import file to list below")->click();
    }

    std::unique_ptr<EventLog> log;
    // Read by both picker lambdas at the moment Browse is pressed.
    std::optional<QString> fileAnswer;
    // One entry per picker call, in call order, so a test can count the dialogs shown and see what
    // each proposed.
    std::vector<QString> proposals, folderProposals;
};

// Row texts in list order, for comparing with the importer titles.
QStringList rows(const ImportWindow& window) {
    QStringList out;
    for (int i = 0; i < window.findChild<QListWidget*>()->count(); ++i) out << window.findChild<QListWidget*>()->item(i)->text();
    return out;
}

}  // namespace

TEST_F(ImportWindowTest, ControlsAndLook) {
    ImportWindow window(ImportId::Window, nullptr, vigilList());
    EXPECT_EQ(window.windowTitle(), "Import Vigils");
    // The indices used below: 4 for a Vigil file, 5 for `bookmark.htm`, 7 for Opera 3, 9 for a
    // quick list text file, 11 for Other HTML.
    ASSERT_EQ(window.findChild<QComboBox*>()->count(), 12);
    EXPECT_EQ(window.findChild<QComboBox*>()->currentIndex(), 0);
    EXPECT_EQ(window.findChild<QComboBox*>()->itemText(0), "Connexion Collection 1.x");
    EXPECT_EQ(window.findChild<QComboBox*>()->itemText(3), "Internet Explorer");
    EXPECT_EQ(window.findChild<QComboBox*>()->itemText(11), "Other HTML");
    EXPECT_EQ(window.findChild<QLineEdit*>()->maxLength(), 512);
    EXPECT_TRUE(window.findChild<QLineEdit*>()->text().isEmpty());
    EXPECT_EQ(window.findChild<QListWidget*>()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The eight buttons, each pressed by the tests below.
    for (const char* text : {"&Browse...", "&Import file to list below", "&Add Selections Now", "&Select All",
                             "&Deselect All", "Clear &List", "&Close", "&Help"})
        EXPECT_NE(pushButton(window, text), nullptr) << text;

    int helpPanel = 0;
    // The help service is replaced, so pressing Help records the panel it asks for instead of
    // opening help.
    importServices().showHelp = [&helpPanel](int panel) { helpPanel = panel; };
    pushButton(window, "&Help")->click();
    EXPECT_EQ(helpPanel, 300);

    // The picture at the window's own size: every control in sight, each
    // label's and button's text whole.
    window.resize(window.sizeHint());
    TempDir dir;
    // `savedPicture` stores the grab as a PNG in the temporary folder and gives back the image.
    QImage picture = savedPicture(window.grab(), dir.file("import_window.png"));
    ASSERT_EQ(picture.size(), window.size());
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window)) continue;
        // Each visible control's rectangle, placed in window coordinates, must lie inside the
        // picture.
        EXPECT_TRUE(picture.rect().contains(placeIn(window, *control))) << control->metaObject()->className();
        QString text;
        if (const auto* label = qobject_cast<QLabel*>(control)) text = label->text();
        if (const auto* button = qobject_cast<QPushButton*>(control)) text = button->text().remove(QLatin1Char('&'));
        // Button text is measured without its '&' mnemonic mark, since that is not drawn.
        EXPECT_LE(control->fontMetrics().horizontalAdvance(text), control->width()) << text.toStdString();
    }

    // Filled: every bookmark listed and drawn, the chosen one alone in the
    // highlight, and the file's path in its field.
    importInto(window, 5, fixture("bookmark.htm"));
    // Only row 1 is selected, so only it may show the highlight colour at its right end.
    window.findChild<QListWidget*>()->item(1)->setSelected(true);
    picture = savedPicture(window.grab(), dir.file("import_window_filled.png"));
    const QListWidget* list = window.findChild<QListWidget*>();
    const QRect viewport = placeIn(window, *list->viewport());
    // The list's base colour; any other colour in a row counts as drawn ink or highlight.
    const QRgb base = list->palette().color(QPalette::Base).rgb();
    ASSERT_EQ(list->count(), 5);
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i)).translated(viewport.topLeft());
        EXPECT_TRUE(viewport.contains(row)) << i;
        // A row without ink would mean the item was listed but not drawn.
        EXPECT_GT(inkIn(picture, row, base), 0) << i;
        // Right of any text: the highlight's colour or the list's own.
        EXPECT_EQ(picture.pixel(row.right() - 2, row.center().y()) != base, i == 1) << i;
    }
    const QLineEdit* path = window.findChild<QLineEdit*>();
    // The inset of 4 pixels keeps the field's frame out of the count, so ink here is the path
    // text.
    EXPECT_GT(inkIn(picture, placeIn(window, *path).adjusted(4, 4, -4, -4), path->palette().color(QPalette::Base).rgb()),
              0);
}

TEST_F(ImportWindowTest, BrowseProposesTheLastChoiceOfEachSource) {
    {
        ImportWindow window(ImportId::Window, nullptr, vigilList());
        window.findChild<QComboBox*>()->setCurrentIndex(5);
        // With a cancelled picker the path field stays empty.
        fileAnswer = std::nullopt;  // the user cancels: nothing changes
        pushButton(window, "&Browse...")->click();
        EXPECT_TRUE(window.findChild<QLineEdit*>()->text().isEmpty());
        fileAnswer = QString::fromStdString(fixture("bookmark.htm"));
        pushButton(window, "&Browse...")->click();
        EXPECT_EQ(window.findChild<QLineEdit*>()->text().toStdString(), fixture("bookmark.htm"));
        // The choice must outlive this window, so it is closed before a new one is made.
        pushButton(window, "&Close")->click();
    }
    ImportWindow again(ImportId::Window, nullptr, vigilList());
    again.findChild<QComboBox*>()->setCurrentIndex(5);
    pushButton(again, "&Browse...")->click();
    // Three picker calls: the cancelled one, the chosen one, and the one in the new window.
    ASSERT_EQ(proposals.size(), 3u);
    // Before any choice the picker proposes the bare name "bookmark.htm" for this source.
    EXPECT_EQ(proposals[0], "bookmark.htm");
    // The new window proposes the full path chosen in the closed one, so the last choice per
    // source is kept across windows.
    EXPECT_EQ(proposals[2].toStdString(), fixture("bookmark.htm"));

    // Other HTML: the real dialog lists .htm files beside .html ones.
    importServices().chooseFile = realChooseFile;
    QString filter;
    // Runs once the real dialog is modal, reads its selected filter, then rejects it so `click()`
    // returns.
    whenModal<QFileDialog>([&filter](QFileDialog& dialog) {
        filter = dialog.selectedNameFilter();
        dialog.reject();
    });
    again.findChild<QComboBox*>()->setCurrentIndex(11);
    pushButton(again, "&Browse...")->click();
    // `QDir::match` accepts the filter only if it covers both extensions.
    EXPECT_TRUE(QDir::match(filter, "links.htm") && QDir::match(filter, "links.html")) << filter.toStdString();
}

TEST_F(ImportWindowTest, InternetExplorerBrowsesForTheFavoritesFolder) {
    ImportWindow window(ImportId::Window, nullptr, vigilList());
    importInto(window, ImportSource::InternetExplorer, fixture("favorites"));
    // Internet Explorer uses the folder picker alone; the file picker is never called.
    EXPECT_TRUE(proposals.empty());  // no file dialog
    ASSERT_EQ(folderProposals.size(), 1u);
    // The folder picker proposes an empty path before any folder has been chosen.
    EXPECT_EQ(folderProposals[0], "");  // no folder until the user picks one
    EXPECT_EQ(rows(window), QStringList({"Example Site", "SHOUT.URL", "Gopher Menu", "Windows 10"}));
}

TEST_F(ImportWindowTest, ImportsAddUpUntilTheListIsCleared) {
    ImportWindow window(ImportId::Window, nullptr, vigilList());
    importInto(window, 5, fixture("bookmark.htm"));
    importInto(window, 9, fixture("quiklist.txt"));
    EXPECT_EQ(rows(window), QStringList({"Example News", "Intranet   Staff Pages", "Example FTP",
                                         "<IMG SRC=\"g.gif\">", "Pipe path", "Example   Home", "Gopher Root"}));
    // `importSources()` holds one entry per listed row, seven here.
    EXPECT_EQ(importSources().entries().size(), 7u);

    // A file that cannot be read adds nothing and says nothing.
    window.findChild<QLineEdit*>()->setText(QString::fromStdString(fixture("missing.file")));
    pushButton(window, "&Import file to list below")->click();
    // The missing file leaves the seven rows and raises no message box that would block the test.
    EXPECT_EQ(window.findChild<QListWidget*>()->count(), 7);

    pushButton(window, "&Select All")->click();
    EXPECT_EQ(window.findChild<QListWidget*>()->selectedItems().size(), 7);
    pushButton(window, "&Deselect All")->click();
    EXPECT_TRUE(window.findChild<QListWidget*>()->selectedItems().isEmpty());

    pushButton(window, "Clear &List")->click();
    EXPECT_EQ(window.findChild<QListWidget*>()->count(), 0);
    // Clearing the list also empties the shared entries, so nothing stale can be added later.
    EXPECT_TRUE(importSources().entries().empty());
}

TEST_F(ImportWindowTest, AddSelectionsAppendsVigilsAndTellsTheMainWindow) {
    ImportWindow window(ImportId::Window, nullptr, vigilList());
    importInto(window, 4, fixture("vigil.dat"));
    ASSERT_EQ(window.findChild<QListWidget*>()->count(), 3);

    // With no row selected nothing is added and nothing is posted.
    pushButton(window, "&Add Selections Now")->click();
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(log->drain().empty());

    window.findChild<QListWidget*>()->item(1)->setSelected(true);
    window.findChild<QListWidget*>()->item(2)->setSelected(true);
    pushButton(window, "&Add Selections Now")->click();
    const auto vigils = listed();
    ASSERT_EQ(vigils.size(), 2u);
    EXPECT_EQ(vigils[0]->description(), "Pipe | Page");
    // A stopped Vigil stays stopped; the other is "No change".
    EXPECT_EQ(vigils[0]->status(), VigilStatus::Inactive);
    EXPECT_EQ(vigils[1]->status(), VigilStatus::NoChange);
    // Each position arrives before the status that refreshes its row.
    EXPECT_EQ(log->drain(), (std::vector<Event>{{kVigilAdded, 0, 0},
                                               {kVigilAdded, 1, 0},
                                               {VigilStatus::NoChange, vigils[1]->id(), 0}}));

    // The rows and their selection stay; pressing again adds independent Vigils.
    EXPECT_EQ(window.findChild<QListWidget*>()->selectedItems().size(), 2);
    // Adding again creates new Vigils rather than reusing the first ones, hence four entries and a
    // new id.
    pushButton(window, "&Add Selections Now")->click();
    ASSERT_EQ(listed().size(), 4u);
    EXPECT_NE(listed()[3]->id(), vigils[1]->id());
}

TEST_F(ImportWindowTest, TitlesWithSeparatorsAndLineBreaksStayOneRecord) {
    ImportWindow window(ImportId::Window, nullptr, vigilList());
    importInto(window, 5, fixture("bookmark.htm"));  // "Intranet | Staff" + line break + "Pages"
    importInto(window, 7, fixture("opera3.adr"));    // "Tabs|and stuff", kept as it is
    ASSERT_EQ(window.findChild<QListWidget*>()->count(), 7);
    window.findChild<QListWidget*>()->item(1)->setSelected(true);
    window.findChild<QListWidget*>()->item(6)->setSelected(true);
    pushButton(window, "&Add Selections Now")->click();

    const auto vigils = listed();
    ASSERT_EQ(vigils.size(), 2u);
    // The Vigil built from the record has the blanked title and the intranet host and port, so the
    // title's '|' and line break did not split the record.
    EXPECT_EQ(vigils[0]->description(), "Intranet   Staff Pages");
    EXPECT_EQ(vigils[0]->host(), "intranet.example.com");
    EXPECT_EQ(vigils[0]->port(), 8080);
    auto ftp = std::dynamic_pointer_cast<FtpVigil>(vigils[1]);
    ASSERT_TRUE(ftp);
    EXPECT_EQ(ftp->description(), "Tabs|and stuff");
    EXPECT_EQ(ftp->host(), "ftp.example.org");
    EXPECT_EQ(ftp->directory().value_or(""), "/");
    // The record's user field was empty, yet the added `FtpVigil` reads back "anonymous".
    EXPECT_EQ(ftp->user(), "anonymous");
    EXPECT_EQ(ftp->interval(), 21600);
}

TEST_F(ImportWindowTest, ClosingAnyWayEmptiesTheList) {
    {
        ImportWindow window(ImportId::Window, nullptr, vigilList());
        importInto(window, 5, fixture("bookmark.htm"));
        // `reject()` is what the close box does, and it must empty the shared entries.
        window.reject();  // the close box
        EXPECT_TRUE(importSources().entries().empty());
    }
    ImportWindow window(ImportId::Window, nullptr, vigilList());
    // A new window starts with an empty list even after a filled one was closed.
    EXPECT_EQ(window.findChild<QListWidget*>()->count(), 0);
    pushButton(window, "&Select All")->click();
    // Select All on an empty list selects nothing, so Add adds nothing.
    pushButton(window, "&Add Selections Now")->click();
    EXPECT_TRUE(listed().empty());

    importInto(window, 9, fixture("quiklist.txt"));
    pushButton(window, "&Select All")->click();
    pushButton(window, "&Add Selections Now")->click();
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(ImportWindowTest, OpenerUsesAndStoresThePlacement) {
    ProgramSettings::update([](SettingsValues& s) {
        // The stored placement gives position 40,50 and size 640×460, which the window must take
        // when shown.
        s.importWindow = WindowPlacement{true, true, 40, 50, 640, 460};
    });
    QPoint shownAt;
    QSize shownSize;
    // `openImportWindow` blocks in the dialog's loop, so this zero-delay timer runs only once the
    // dialog is showing.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        shownAt = modal->pos();
        shownSize = modal->size();
        // Moving before Close lets the test see that the new position, 70,80, is written back
        // while the size stays 640×460.
        modal->move(70, 80);
        pushButton(*modal, "&Close")->click();
    });
    EXPECT_EQ(openImportWindow(nullptr, vigilList()), ImportResult::Ok);
    EXPECT_EQ(shownAt, QPoint(40, 50));
    EXPECT_EQ(shownSize, QSize(640, 460));
    const WindowPlacement stored = ProgramSettings::snapshot().importWindow;
    EXPECT_EQ(stored.x, 70);
    EXPECT_EQ(stored.y, 80);
    EXPECT_EQ(stored.width, 640);
    EXPECT_EQ(stored.height, 460);

    // The close box ends it as Cancel.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // A window closed by its close box returns `Cancel`, while the Close button above returns
    // `Ok`.
    EXPECT_EQ(openImportWindow(nullptr, vigilList()), ImportResult::Cancel);
}

TEST_F(ImportWindowTest, VigilFileRecordsStartWithoutTheirCacheNames) {
    ScratchDir dir;
    // Another list's record names copy 3; this folder has a stale copy of that number.
    std::filesystem::create_directory("cache");
    // A stale file at the same relative name as the imported record's cache file.
    ScratchDir::write("cache/00000003.mon", "an old copy of something else");
    // The record's last field names the cache file "cache\00000003.mon".
    ScratchDir::write("other.dat", "1\n|gopher|Elsewhere|0|g.example|70|/x|0|0|0|1|8|cache\\00000003.mon|\n");
    ImportWindow window(ImportId::Window, nullptr, vigilList());
    importInto(window, 4, (dir.path() / "other.dat").string());
    ASSERT_EQ(window.findChild<QListWidget*>()->count(), 1);
    window.findChild<QListWidget*>()->item(0)->setSelected(true);
    pushButton(window, "&Add Selections Now")->click();
    ASSERT_EQ(listed().size(), 1u);
    const std::shared_ptr<Vigil> vigil = listed()[0];
    // Its first check fetches a first copy, with nothing to compare it against.
    EXPECT_NE(vigil->cacheFileName(), "cache\\00000003.mon");
    // No previous cache name either, so nothing from the stale file is used for comparison.
    EXPECT_EQ(vigil->previousCacheFileName(), "");
}
