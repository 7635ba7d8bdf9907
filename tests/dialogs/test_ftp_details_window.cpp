/*
 * Tests the window that lists an FTP Vigil's added, removed and changed files after a listing
 * comparison. The DetailsTest fixture builds each Vigil by writing two ls-style listings to a
 * scratch directory, comparing the newer against the older and appending the Vigil to the Vigil
 * list; the window is then opened on that Vigil. Helpers read the list model's rows, select rows
 * through the selection model, and send press and release events straight to the list's viewport.
 * The tests cover row text and order, window size and placement from stored settings, memory use
 * for large listings, the Ignore This and Save This List commands, and a grabbed picture of the
 * window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/ftp_vigil.h"
#include "core/program_settings.h"
#include "support/scratch_dir.h"
#include "dialogs/ftp_details_window.h"
#include "dialogs/stored_placement.h"
#include "platform/time_convert.h"
#include "support/fresh_settings.h"
#include "support/probe_vigil.h"
#include "support/qt_test_app.h"

namespace {

// Gives the date as a row shows it: the asctime form without its trailing newline, 24 characters
// long.
std::string dateText(time_t when) {
    std::tm record{};
    localTime(when, record);
    std::string s = ascTime(record);
    return s.substr(0, s.find('\n'));
}

// Builds one listing line with fixed permissions, owner, group and size, so entries differ only in
// date and name.
std::string listingLine(const std::string& date, const std::string& name) {
    return "-rw-r--r--   1 owner    group        1234 " + date + " " + name + "\n";
}

// An FTP Vigil in vigilList whose last comparison went from previous to next.
struct DetailsTest : ::testing::Test {
    DetailsTest() {
        testApp();
        resetProgramSettings();
    }

    std::shared_ptr<FtpVigil> vigil(const std::string& previous, const std::string& next) {
        VigilParams p;
        p.host = "127.0.0.1";
        p.port = 21;
        p.description = "Mirror";
        p.cacheFileName = "cache\\00000001.mon";
        auto v = std::make_shared<FtpVigil>(p, "anonymous", "guest@localhost", std::string("/pub"), std::nullopt,
                                            std::vector<std::string>{});
        ScratchDir::write("previous.lst", previous);
        ScratchDir::write("next.lst", next);
        // The next listing is compared against the previous one, and the resulting added, removed
        // and changed lists are what the window shows.
        v->compareListings("next.lst", "previous.lst", nullptr);
        appendToVigilList(v);
        return v;
    }

    static int count(const FtpDetailsWindow& w) { return w.list()->model()->rowCount(); }
    static QModelIndex at(const FtpDetailsWindow& w, int row) { return w.list()->model()->index(row, 0); }

    std::vector<std::string> lines(const FtpDetailsWindow& w) {
        std::vector<std::string> out;
        for (int i = 0; i < count(w); ++i) out.push_back(at(w, i).data().toString().toStdString());
        return out;
    }

    void select(FtpDetailsWindow& w, int row) {
        w.list()->selectionModel()->select(at(w, row), QItemSelectionModel::ClearAndSelect);
    }

    // Sends the press and the release directly to the viewport at the given point, with the button
    // held on press and no button on release.
    void press(FtpDetailsWindow& w, QPoint at, Qt::MouseButton button) {
        QWidget* viewport = w.list()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
    }
    void pressRow(FtpDetailsWindow& w, int row, Qt::MouseButton button) {
        press(w, w.list()->visualRect(at(w, row)).center(), button);
    }
    std::vector<int> selectedRows(const FtpDetailsWindow& w) {
        std::vector<int> rows;
        for (const QModelIndex& index : w.list()->selectionModel()->selectedIndexes()) rows.push_back(index.row());
        return rows;
    }

    ScratchDir dir_;
};

// Against kPrevious, kNext drops "gone" and "old file", keeps "same" with its date, gives "moved"
// a new date and adds "new one" and "b".
const std::string kPrevious = listingLine("Jan 05  1998", "gone") + listingLine("Mar 01  1999", "old file") +
                              listingLine("Jun 10  2001", "same") + listingLine("Jul 04  2002", "moved");
const std::string kNext = listingLine("Jun 10  2001", "same") + listingLine("Aug 09  2003", "moved") +
                          listingLine("Feb 02  2004", "new one") + listingLine("Feb 03  2004", "b");

}  // namespace

TEST_F(DetailsTest, ThreeListsWithTheirRows) {
    auto v = vigil(kPrevious, kNext);
    FtpDetailsWindow w(nullptr, v);
    EXPECT_EQ(w.windowTitle(), "Mirror");
    // Each list has a header, a rule, its rows sorted by name, a rule and a blank row; "same"
    // appears nowhere because it did not change.
    const std::vector<std::string> expected = {
        "Added Files:",
        "------------",
        "b - " + dateText(v->lists()->added().time(0)),
        "new one - " + dateText(v->lists()->added().time(1)),
        "------------",
        " ",
        "Removed Files:",
        "------------",
        "gone - " + dateText(v->lists()->removed().time(0)),
        "old file - " + dateText(v->lists()->removed().time(1)),
        "------------",
        " ",
        "Changed Files:",
        "------------",
        "moved - " + dateText(v->lists()->changed().time(0)),
        "------------",
        " ",
    };
    EXPECT_EQ(lines(w), expected);
    // The row for "b" is the one-character name, the three characters of " - " and the
    // 24-character date.
    EXPECT_EQ(expected[2].size(), 1u + 3 + 24);
}

TEST_F(DetailsTest, SizedByTheLongestRowAndTheLineCount) {
    auto empty = vigil(kPrevious, kPrevious);
    FtpDetailsWindow none(nullptr, empty);
    EXPECT_EQ(lines(none), (std::vector<std::string>{"No files added.", "------------", " ", "No files removed.",
                                                      "------------", " ", "No files changed.", "------------", " "}));
    const int charWidth = none.list()->fontMetrics().averageCharWidth();
    // Nine rows give a height of 14 lines and twelve rows give 17, so in both cases the height is
    // five lines more than the row count.
    EXPECT_EQ(none.size(), QSize(22 * charWidth, 14 * none.lineHeight()));

    auto two = vigil("", listingLine("Feb 02  2004", "a") + listingLine("Feb 03  2004", "bb"));
    FtpDetailsWindow added(nullptr, two);
    // Two added files give a header, a rule, two rows, a rule and a blank row, then the two
    // three-row empty sections.
    ASSERT_EQ(count(added), 12);
    EXPECT_EQ(added.size(), QSize(51 * charWidth, 17 * added.lineHeight()));
}

TEST_F(DetailsTest, ManyFilesOpenWithoutAnObjectPerLine) {
    std::string next;
    char name[16];
    for (int i = 0; i < 50000; ++i) {
        std::snprintf(name, sizeof name, "f%05d", i);
        next += listingLine("Feb 02  2004", name);
    }
    auto v = vigil("", next);
    FtpDetailsWindow warmUp(nullptr, v);  // fonts and styles are loaded once
    // Memory in use is counted as arena bytes plus mmapped bytes; the warm-up window above keeps
    // one-time font and style allocations out of the difference.
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    FtpDetailsWindow w(nullptr, v);
    // A second window must use less than 16 bytes per listed file, so the rows cannot each be held
    // as a separate object.
    EXPECT_LT(mallinfo2().uordblks + mallinfo2().hblkhd - before, 50000u * 16);
    // 50000 file rows, plus four lines around the added list and three for each empty section.
    ASSERT_EQ(count(w), 50000 + 4 + 3 + 3);
    // Row 2 + 12345 shows f12345 because two header lines come first and the names sort in number
    // order; all files share one date, so time(0) matches.
    EXPECT_EQ(at(w, 2 + 12345).data().toString().toStdString(), "f12345 - " + dateText(v->lists()->added().time(0)));
}

TEST_F(DetailsTest, AVigilThatIsGoneGivesAnEmptyUntitledList) {
    // A null Vigil gives no rows and an empty title.
    FtpDetailsWindow w(nullptr, nullptr);
    EXPECT_EQ(count(w), 0);
    EXPECT_EQ(w.windowTitle(), "");
    // Another kind with that identifier is not an FTP Vigil either.
    auto web = std::make_shared<ProbeVigil>(probeParams("Site", VigilStatus::NoChange), "http://x/");
    appendToVigilList(web);
    FtpDetailsWindow other(nullptr, web);
    EXPECT_EQ(count(other), 0);
}

TEST_F(DetailsTest, IgnoreThisTakesTheWholeNameOfAFileRowOnly) {
    auto v = vigil(kPrevious, kNext);
    FtpDetailsWindow w(nullptr, v);
    // With nothing selected, the command is still accepted and does nothing.
    EXPECT_TRUE(w.command(FtpDetailsWindow::IgnoreThis));  // nothing selected
    // Rows 0, 1, 4, 5, 6, 12 and 16 are headers, rules and blank rows in this window; none of them
    // adds a name.
    for (int fixedLine : {0, 1, 4, 5, 6, 12, 16}) {
        select(w, fixedLine);
        w.command(FtpDetailsWindow::IgnoreThis);
    }
    EXPECT_TRUE(v->ignoreFiles().empty());

    select(w, 9);  // "old file - ..."
    w.command(FtpDetailsWindow::IgnoreThis);
    select(w, 3);
    w.command(FtpDetailsWindow::IgnoreThis);
    // The whole name before " - " is taken, spaces included, in the order the commands ran.
    EXPECT_EQ(v->ignoreFiles(), (std::vector<std::string>{"old file", "new one"}));
    EXPECT_EQ(count(w), 17);  // the list itself stays
    // A command value other than the window's own ones is reported as not handled.
    EXPECT_FALSE(w.command(1083));
}

TEST_F(DetailsTest, ClicksSelectAndOpenTheMenuBelowTheFirstLineOnly) {
    auto v = vigil(kPrevious, kNext);
    FtpDetailsWindow w(nullptr, v);
    w.show();

    pressRow(w, 3, Qt::LeftButton);
    EXPECT_EQ(selectedRows(w), std::vector<int>{3});
    pressRow(w, 8, Qt::LeftButton);
    EXPECT_EQ(selectedRows(w), std::vector<int>{8});
    // A left press on the selected row clears the selection.
    pressRow(w, 8, Qt::LeftButton);  // a selected row is deselected
    EXPECT_TRUE(selectedRows(w).empty());
    // Row 0 is the "Added Files:" header: neither button selects it, and no menu opens.
    pressRow(w, 0, Qt::LeftButton);
    pressRow(w, 0, Qt::RightButton);
    EXPECT_TRUE(selectedRows(w).empty());
    EXPECT_EQ(w.findChild<QMenu*>("detailsMenu"), nullptr);
    const QRect last = w.list()->visualRect(at(w, count(w) - 1));
    // Three pixels below the last row's bottom there is no row, so the right press neither selects
    // nor opens the menu.
    press(w, QPoint(last.center().x(), last.bottom() + 3), Qt::RightButton);  // below the last line
    EXPECT_TRUE(selectedRows(w).empty());
    EXPECT_EQ(w.findChild<QMenu*>("detailsMenu"), nullptr);

    // A right press on the "moved" row selects it and opens the menu, whose first action ignores
    // that file.
    pressRow(w, 14, Qt::RightButton);
    EXPECT_EQ(selectedRows(w), std::vector<int>{14});
    auto* menu = w.findChild<QMenu*>("detailsMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Ignore This");
    EXPECT_EQ(menu->actions()[1]->text(), "Save This List");
    menu->actions()[0]->trigger();
    EXPECT_EQ(v->ignoreFiles(), std::vector<std::string>{"moved"});
    menu->close();
}

TEST_F(DetailsTest, SaveWritesTheLinesAsShown) {
    auto v = vigil("", listingLine("Feb 02  2004", "file one"));
    FtpDetailsWindow w(nullptr, v);
    // The file is first filled with longer text, so an exact match afterwards shows the save
    // truncates rather than overwriting in place.
    ScratchDir::write("details.txt", "older and longer content that must go away\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    w.chooseSaveFile = [] { return QStringLiteral("details.txt"); };
    EXPECT_TRUE(w.command(FtpDetailsWindow::SaveThisList));
    // Every shown line is written with a newline after it, and the blank row is written as a
    // single space.
    EXPECT_EQ(ScratchDir::read("details.txt"), "Added Files:\n------------\nfile one - " +
                                                   dateText(v->lists()->added().time(0)) +
                                                   "\n------------\n \nNo files removed.\n------------\n \n"
                                                   "No files changed.\n------------\n \n");

    // An empty name from the chooser means cancelled, and the file is left as it is.
    w.chooseSaveFile = [] { return QString(); };  // cancelled
    ScratchDir::write("details.txt", "kept");
    w.command(FtpDetailsWindow::SaveThisList);
    EXPECT_EQ(ScratchDir::read("details.txt"), "kept");
    w.chooseSaveFile = [] { return QStringLiteral("no/such/folder/details.txt"); };
    w.command(FtpDetailsWindow::SaveThisList);  // cannot be opened: nothing, no message
}

TEST_F(DetailsTest, StoredPositionUsedAndWrittenBackAndTheDesktopClips) {
    auto v = vigil(kPrevious, kNext);
    // The stored place is at x 120 and the stored desktop is 300 wide, so the window width is cut
    // to 180 to end at that edge.
    ProgramSettings::update([](SettingsValues& s) {
        s.hasFtpDetailsPlace = true;
        s.ftpDetailsX = 120;
        s.ftpDetailsY = 80;
        s.desktopWidth = 300;
        s.desktopHeight = 2000;
    });
    {
        FtpDetailsWindow w(nullptr, v);
        EXPECT_EQ(w.pos(), QPoint(120, 80));
        EXPECT_EQ(w.width(), 300 - 120);  // ends at the desktop's right edge
        // The height is 22 lines: 17 rows plus the five extra lines seen in the sizing test.
        EXPECT_EQ(w.height(), 22 * w.lineHeight());
        // Moving the window, then destroying it at the end of the block, writes the new place back
        // to the settings.
        w.move(33, 44);
    }
    const SettingsValues stored = ProgramSettings::snapshot();
    EXPECT_EQ(stored.ftpDetailsX, 33);
    EXPECT_EQ(stored.ftpDetailsY, 44);

    ProgramSettings::update([](SettingsValues& s) {
        s.ftpDetailsX = -1;
        s.ftpDetailsY = 500;
    });
    // With x set to -1, the stored place is not used as it stands.
    FtpDetailsWindow unplaced(nullptr, v);
    EXPECT_NE(unplaced.pos(), QPoint(-1, 500));

    // Nothing stored: over the owner, as the other dialogs open, not in the desktop's corner.
    resetProgramSettings();
    QWidget owner;
    // The owner covers the available screen area less 300 pixels on the left and 200 at the top.
    owner.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(300, 200, 0, 0));
    owner.show();
    FtpDetailsWindow over(&owner, v);
    over.show();
    // The window is centred over the owner within 60 pixels of Manhattan distance, which allows
    // for frame sizes.
    EXPECT_LT((over.geometry().center() - owner.geometry().center()).manhattanLength(), 60);  // frames aside
}

TEST_F(DetailsTest, StoredPlacesOffTheDesktopArePulledOntoItAtLeastAtTheMinimumSize) {
    auto v = vigil(kPrevious, kNext);
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // A monitor since removed, to the right; the desktop size taken at start-up was larger.
    ProgramSettings::update([](SettingsValues& s) {
        s.hasFtpDetailsPlace = true;
        s.ftpDetailsX = 5000;
        s.ftpDetailsY = 3000;
        s.desktopWidth = 6000;
        s.desktopHeight = 4000;
    });
    {
        FtpDetailsWindow w(nullptr, v);
        // The stored place at 5000,3000 lies outside the real screen area, so the whole window
        // must be moved inside it.
        EXPECT_TRUE(desktop.contains(QRect(w.pos(), w.size()))) << w.x() << "," << w.y();
        EXPECT_GE(w.width(), w.minimumSizeHint().width());
    }
    // The desktop as stored is smaller than the place: no sliver a pixel wide.
    ProgramSettings::update([](SettingsValues& s) {
        s.hasFtpDetailsPlace = true;
        s.ftpDetailsX = 5000;
        // A stored desktop one pixel wider than the place would clip the window to one pixel, but
        // the minimum size hint takes precedence.
        s.desktopWidth = 5001;
    });
    {
        FtpDetailsWindow w(nullptr, v);
        EXPECT_TRUE(desktop.contains(QRect(w.pos(), w.size())));
        EXPECT_GE(w.width(), w.minimumSizeHint().width());
        EXPECT_GT(w.width(), 1);
    }

    // A dialog with a stored place and size left of the desktop and a few pixels wide.
    ProgramSettings::update([](SettingsValues& s) { s.importWindow = WindowPlacement{true, true, -4000, 20, 3, 3}; });
    QDialog dialog;
    dialog.setMinimumSize(200, 120);
    QRect shownAt;
    // The callback records the dialog's place and size when it is shown; a stored place left of
    // the desktop moves to its left edge, and the tiny stored size grows to the 200 by 120
    // minimum.
    showAtStoredPlace(dialog, &SettingsValues::importWindow, [&] {
        shownAt = QRect(dialog.pos(), dialog.size());
        return 0;
    });
    EXPECT_EQ(shownAt, QRect(desktop.left(), 20, 200, 120));
}

// The picture of the window: every line in view, the last rule drawn, the
// selected line alone in the highlight.
TEST_F(DetailsTest, WindowGrabbed) {
    auto v = vigil(kPrevious, kNext);
    FtpDetailsWindow w(nullptr, v);
    w.show();
    select(w, 9);
    const QString file = QString::fromStdString((dir_.path() / "ftp_details.png").string());
    // The grab is saved and read back as RGB32, so its pixels compare as plain RGB values against
    // the base colour.
    ASSERT_TRUE(w.grab().save(file));
    const QImage picture = QImage(file).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), w.size());
    QWidget* viewport = w.list()->viewport();
    const QRgb base = w.list()->palette().color(QPalette::Base).rgb();
    // Maps a row's rectangle from viewport coordinates to window coordinates, where the picture's
    // pixels are.
    auto inPicture = [&](int row) {
        return w.list()->visualRect(at(w, row)).translated(viewport->mapTo(&w, QPoint()));
    };
    // Counts the pixels in the rectangle that differ from the list's base colour.
    auto inkIn = [&](const QRect& r) {
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) ink += picture.pixel(x, y) != base;
        return ink;
    };
    for (int row = 0; row < count(w); ++row)
        EXPECT_TRUE(viewport->rect().contains(w.list()->visualRect(at(w, row)))) << row;
    // Row 15 is the last rule and row 16 is the blank row after it.
    EXPECT_GT(inkIn(inPicture(15)), 0);  // "------------"
    EXPECT_EQ(inkIn(inPicture(16)), 0);  // " "
    // One pixel inside the left edge of selected row 9 is highlighted, while the same column in
    // row 8 shows the base colour.
    const QPoint edge(inPicture(9).left() + 1, inPicture(9).center().y());
    EXPECT_NE(picture.pixel(edge), base);
    EXPECT_EQ(picture.pixel(edge.x(), inPicture(8).center().y()), base);
}
