/*
 * Checks the program's main window with Qt widget tests under GoogleTest. It covers the menu bar's
 * texts, ids and shortcuts, and the tool bar's groups and tips. It checks which commands work
 * before and after enableCommands, and how list layout and colours are read from ProgramSettings
 * and written back to a settings file on close. Further tests follow every help panel and every
 * link in the bundled help pages to a real resource, and keep help opened from a modal dialog on
 * screen and clickable. Grabbed pictures of the window, an open menu, the help window and a pop-up
 * menu show that each part drew something. Tests set the shared settings, vigil list and service
 * hooks before building a window, because the window reads them when constructed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>

#include "app/command_ids.h"
#include "app/command_services.h"
#include "app/help_window.h"
#include "app/main_run.h"
#include "app/main_window.h"
#include "app/vigil_menu_handler.h"
#include "app/vigil_cnr_object.h"
#include "app/window_services.h"
#include "core/program_settings.h"
#include "dialogs/web_settings_dialog.h"
#include "support/dialog_driver.h"
#include "support/fresh_settings.h"
#include "support/listed_vigil.h"
#include "support/qt_test_app.h"
#include "support/server_process.h"
#include "support/window_test_helpers.h"

namespace {

// One menu as its entries read: "-" for a separator, else "text=id", with a
// submenu's entries in brackets after it.
QString describe(const QMenu* menu) {
    // Entries are walked in menu order, and the id comes from the action's data as an int, so an
    // action without data reads as 0.
    QStringList parts;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            parts << QStringLiteral("-");
            continue;
        }
        // An entry reads like "&Copy\tCtrl+Ins=1199": the text keeps its mnemonic ampersand and
        // the tab before the shortcut text.
        QString entry = a->text() + QLatin1Char('=') + QString::number(a->data().toInt());
        // Recursing puts a submenu's entries in brackets after its own entry, e.g. "&New=374
        // [&Web...\tCtrl+W=375, ...]", so nesting shows in one flat string.
        if (a->menu()) entry += QLatin1String(" [") + describe(a->menu()) + QLatin1Char(']');
        parts << entry;
    }
    return parts.join(QLatin1String(", "));
}

// One line per top-level menu, "title=id: entries", joined by newlines. Each bar action is
// expected to carry a menu, since describe reads it directly.
QString describeMenuBar(const QMenuBar* bar) {
    QStringList menus;
    for (const QAction* a : bar->actions())
        menus << a->text() + QLatin1Char('=') + QString::number(a->data().toInt()) + QLatin1String(": ") +
                     describe(a->menu());
    return menus.join(QLatin1Char('\n'));
}

// Which columns show, left to right, by their headings.
QStringList shownColumns(const QTreeWidget& list) {
    QStringList shown;
    const QHeaderView* header = list.header();
    // Visual positions are walked rather than logical indices, so a moved section is reported
    // where it is seen, and hidden sections are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) shown << list.headerItem()->text(logical);
    }
    return shown;
}

// Built first in every test so that testApp() has created the application object before any widget
// is constructed.
struct AppFirst {
    AppFirst() { testApp(); }
};

}  // namespace

// The whole bar is compared as one string, so any change to a text, id, order, separator or
// submenu fails. The text after a tab is only displayed, so each item's real QKeySequence is then
// checked on its own.
TEST(MainFrame, MenuBarHoldsEveryItemWithItsIdAndKey) {
    AppFirst app;
    MainWindow window;
    const QString expected = QStringLiteral(
        "&Vigil=308: &Check Selected\tCtrl+C=442, &Reset Selected\tCtrl+R=443, &View Selected=445, "
        "V&iew Selected In New Window=1263, Start &Watching Selected=488, &Stop Watching Selected=444, -, "
        "&New=374 [&Web...\tCtrl+W=375, &FTP...\tCtrl+F=376, &Gopher...\tCtrl+G=377], &Edit\tCtrl+E=420, -, "
        "&Delete\tCtrl+D=446, -, E&xit=1196\n"
        "&URL=1198: &Copy\tCtrl+Ins=1199, &Paste\tShift+Ins=1200\n"
        "&Actions=366: &Check All\tF5=367, &Reset All\tF6=378, Start &Watching All=712, &Stop Watching All=447, "
        "-, S&ort By=941 [&Description=942, &Last Time Checked=943, Last Time &Changed=1015, &Status=944, "
        "&Type=982], -, &Import=1039\n"
        "&Settings=425: &Program Settings...=426\n"
        "&Display=1075: &Font...=1209, -, &Columns=1194 [Show S&tatus=1076, Show Last &Checked=1077, "
        "Show Last Chan&ged=1078], -, &Show Toolbar=705, Toolbar &Buttons=1195 [Text &And Icons=1021, "
        "&Text Only=1022, &Icons Only=1023], -, &Use Status Icons=1238, S&mall Vigil Icons=1014\n"
        "&Help=356: Help &Contents=938, Help &Index=364, &About...=428, Tervane Home Page=1245");
    EXPECT_EQ(describeMenuBar(window.menuBar()), expected);

    // The accelerator table behind the texts.
    const std::pair<int, QKeySequence> keys[] = {
        {1199, QKeySequence(Qt::CTRL | Qt::Key_Insert)}, {1200, QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
        {367, QKeySequence(Qt::Key_F5)},                 {378, QKeySequence(Qt::Key_F6)},
        {375, QKeySequence(Qt::CTRL | Qt::Key_W)},       {376, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {377, QKeySequence(Qt::CTRL | Qt::Key_G)},       {420, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {446, QKeySequence(Qt::CTRL | Qt::Key_D)},       {442, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {443, QKeySequence(Qt::CTRL | Qt::Key_R)},
    };
    // Streaming the id names the failing item.
    for (const auto& [id, key] : keys) EXPECT_EQ(window.menuItem(id)->shortcut(), key) << id;
}

TEST(MainFrame, ToolBarHasTwoGroupsWithFlyOverTexts) {
    AppFirst app;
    MainWindow window;
    std::vector<int> layout;  // the buttons' ids, 0 for a separator
    // A separator is pushed as 0, which shows the gap between the check/reset group and the three
    // new-vigil buttons.
    for (QAction* item : window.toolBar()->actions()) layout.push_back(item->isSeparator() ? 0 : item->data().toInt());
    EXPECT_EQ(layout, (std::vector<int>{695, 697, 0, 699, 701, 703}));
    const std::pair<int, const char*> tips[] = {{695, "Check all Vigils"}, {697, "Reset all Vigils"},
                                                {699, "New Web Vigil"},    {701, "New FTP Vigil"},
                                                {703, "New Gopher Vigil"}};
    for (const auto& [id, tip] : tips) {
        EXPECT_EQ(window.toolBarButton(id)->toolTip(), QString::fromLatin1(tip));
        // Before enableCommands, every tool bar button is disabled.
        EXPECT_FALSE(window.toolBarButton(id)->isEnabled()) << id;
    }
    QStringList onBar;
    for (const QAction* a : window.toolBar()->actions()) onBar << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(onBar, (QStringList{"Check All", "Reset All", "-", "New Web", "New FTP", "New Gopher"}));
    // First run: text and icons.
    EXPECT_EQ(window.toolBar()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(window.menuItem(CommandId::TextAndIcons)->isChecked());
}

TEST(MainFrame, OnlyHelpWorksUntilTheListIsShown) {
    AppFirst app;
    // The count is polled by pumpUntil below, because the hook may run after runCommand has
    // returned.
    std::atomic<int> checkAlls{0};
    // The hooks replace the real services and must be set before the window is built.
    windowServices().checkAll = [&checkAlls] { ++checkAlls; };
    commandServices().newWebVigil = [](MainWindow&) {};
    MainWindow window;

    // Until the list is shown, the Vigil, URL, Actions, Settings and Display menus, given by id,
    // are disabled, and only Help is enabled.
    for (int menu : {308, 1198, 366, 425, 1075}) EXPECT_FALSE(window.menuItem(menu)->isEnabled()) << menu;
    EXPECT_TRUE(window.menuItem(CommandId::HelpMenu)->isEnabled());
    EXPECT_FALSE(window.commandAllowed(CommandId::CheckAll));
    // Both routes to Check All are tried while disabled. The final count of 1 proves that neither
    // of these reached the hook.
    window.runCommand(CommandId::CheckAll);
    window.runCommand(CommandId::ButtonCheckAll);
    // Help runs even before enableCommands and shows the help window.
    window.runCommand(CommandId::HelpContents);
    EXPECT_TRUE(window.helpWindow().isVisible());

    window.enableCommands();
    for (int menu : {308, 1198, 366, 425, 1075}) EXPECT_TRUE(window.menuItem(menu)->isEnabled()) << menu;
    EXPECT_TRUE(window.toolBarButton(CommandId::ButtonCheckAll)->isEnabled());
    EXPECT_TRUE(window.toolBarButton(CommandId::ButtonNewWeb)->isEnabled());
    // No work behind them yet: greyed.
    EXPECT_FALSE(window.toolBarButton(CommandId::ButtonNewFtp)->isEnabled());
    EXPECT_FALSE(window.menuItem(CommandId::NewFtp)->isEnabled());
    EXPECT_FALSE(window.commandAllowed(CommandId::NewFtp));
    // After enableCommands, the button route reaches checkAll, and the count rises to exactly 1.
    window.runCommand(CommandId::ButtonCheckAll);
    pumpUntil([&] { return checkAlls.load() == 1; });
    EXPECT_EQ(checkAlls.load(), 1);
}

TEST(MainFrame, LayoutComesFromTheSettings) {
    AppFirst app;
    // Settings are changed before the window exists, because the window takes its layout from them
    // when built.
    ProgramSettings::update([](SettingsValues& s) {
        s.showChecked = false;
        s.iconWidth = 222;
        s.statusWidth = 111;
        s.changeWidth = 133;
        s.smallIcons = false;
        s.showToolbar = false;
        s.statusIcons = true;
        s.buttonView = ButtonText;
        // Below, only family, size, bold and italic are checked from these positional fields.
        s.font = FontSetting{true, "DejaVu Serif", 14, true, false, false, true, false};
        s.foreground = ColorSetting{true, 10, 20, 30};
        s.background = ColorSetting{true, 250, 240, 200};
    });
    MainWindow window;
    QTreeWidget& list = *window.container();
    // With showChecked false, the Last Checked column is hidden, leaving Description, Status and
    // Last Changed in that order.
    EXPECT_EQ(shownColumns(list), (QStringList{"Description", "Status", "Last Changed"}));
    // iconWidth sets the Description column's width, so 222 appears here.
    EXPECT_EQ(list.columnWidth(VigilCnrObject::DescriptionColumn), 222);
    EXPECT_EQ(list.columnWidth(VigilCnrObject::StatusColumn), 111);
    EXPECT_EQ(list.columnWidth(VigilCnrObject::ChangedColumn), 133);
    // With smallIcons false, list icons are 32 by 32.
    EXPECT_EQ(list.iconSize(), QSize(32, 32));
    EXPECT_TRUE(window.toolBar()->isHidden());
    // buttonView ButtonText gives text-only tool buttons, and the TextOnly item is checked below
    // to match.
    EXPECT_EQ(window.toolBar()->toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_EQ(window.listFont().family(), "DejaVu Serif");
    EXPECT_EQ(window.listFont().pointSize(), 14);
    EXPECT_TRUE(window.listFont().bold());
    EXPECT_TRUE(window.listFont().italic());
    EXPECT_EQ(window.listForeground(), QColor(10, 20, 30));
    EXPECT_EQ(window.listBackground(), QColor(250, 240, 200));

    using namespace CommandId;
    // Each menu check mark mirrors its setting: on for status and changed, off for checked, small
    // icons and toolbar.
    EXPECT_TRUE(window.menuItem(ShowStatus)->isChecked());
    EXPECT_FALSE(window.menuItem(ShowChecked)->isChecked());
    EXPECT_TRUE(window.menuItem(ShowChanged)->isChecked());
    EXPECT_TRUE(window.menuItem(StatusIcons)->isChecked());
    EXPECT_FALSE(window.menuItem(SmallIcons)->isChecked());
    EXPECT_FALSE(window.menuItem(ShowToolbar)->isChecked());
    EXPECT_TRUE(window.menuItem(TextOnly)->isChecked());
    EXPECT_FALSE(window.menuItem(TextAndIcons)->isChecked());
}

// The first window is scoped so it is destroyed before the profile is read back.
TEST(MainFrame, CloseBoxStoresTheLayoutThatTheNextWindowShows) {
    AppFirst app;
    TempDir dir;
    const std::string profile = dir.file("VGW.INI");
    ProgramSettings::update([](SettingsValues& s) {
        // The Changed column is hidden with width 77, so the 55 set on it below must not replace
        // the stored 77.
        s.showChanged = false;
        s.changeWidth = 77;
    });
    addTestVigil(VigilKind::Web, "News");
    {
        MainWindow window(QRect(40, 50, 700, 400));
        window.setSettingsFileName(profile);
        // fillContainer puts the added vigil into the list as row 0, which is then made current.
        window.fillContainer();
        window.container()->setCurrentItem(window.container()->topLevelItem(0));
        window.container()->setColumnWidth(VigilCnrObject::DescriptionColumn, 260);
        window.container()->setColumnWidth(VigilCnrObject::StatusColumn, 120);
        window.container()->setColumnWidth(VigilCnrObject::CheckedColumn, 190);
        window.container()->setColumnWidth(VigilCnrObject::ChangedColumn, 55);  // hidden: not stored
        window.setListColors(QColor(1, 2, 3), QColor(200, 210, 220));
        window.show();
        // Closing through the close box writes the settings to the profile and asks the vigil to
        // stop, as stopRequested shows.
        window.close();
        EXPECT_TRUE(vigilList().at(0)->stopRequested());
    }
    const std::string text = readWholeFile(profile);
    // The profile holds text entries such as "icon width=260", where that key carries the
    // Description column's width.
    EXPECT_NE(text.find("icon width=260"), std::string::npos) << text;
    EXPECT_NE(text.find("fore red=1"), std::string::npos);

    // Settings are reset and then loaded from the file alone, so the values below prove what was
    // written, not what stayed in memory.
    resetProgramSettings();
    ASSERT_TRUE(ProgramSettings::load(profile));
    const SettingsValues s = ProgramSettings::snapshot();
    EXPECT_EQ(s.iconWidth, 260);
    EXPECT_EQ(s.statusWidth, 120);
    EXPECT_EQ(s.checkWidth, 190);
    // The value is 77, not 55, because the hidden column's width keeps its stored value.
    EXPECT_EQ(s.changeWidth, 77);
    EXPECT_EQ(s.mainWindow.width, 700);
    EXPECT_EQ(s.mainWindow.height, 400);

    // A new window built from the loaded geometry shows the stored widths, the still-hidden
    // Changed column and the saved colours.
    MainWindow again(QRect(s.mainWindow.x, s.mainWindow.y, s.mainWindow.width, s.mainWindow.height));
    EXPECT_EQ(again.container()->columnWidth(VigilCnrObject::DescriptionColumn), 260);
    EXPECT_EQ(again.container()->columnWidth(VigilCnrObject::CheckedColumn), 190);
    EXPECT_TRUE(again.container()->isColumnHidden(VigilCnrObject::ChangedColumn));
    EXPECT_EQ(again.listForeground(), QColor(1, 2, 3));
    EXPECT_EQ(again.listBackground(), QColor(200, 210, 220));
}

TEST(MainFrame, ClosingAnEmptyListKeepsTheWidthsAndExitStoresNothing) {
    AppFirst app;
    TempDir dir;
    ProgramSettings::update([](SettingsValues& s) { s.statusWidth = 99; });
    {
        MainWindow window;
        window.setSettingsFileName(dir.file("VGW.INI"));
        // Widths changed on an empty list are not stored, so statusWidth stays 99 after close.
        window.container()->setColumnWidth(VigilCnrObject::StatusColumn, 150);
        window.close();
    }
    EXPECT_EQ(ProgramSettings::snapshot().statusWidth, 99);
    // A close on an empty list still records the window size, sets the background and writes the
    // file.
    EXPECT_TRUE(ProgramSettings::snapshot().mainWindow.hasSize);
    EXPECT_TRUE(ProgramSettings::snapshot().background.set);
    EXPECT_TRUE(pathExists(dir.file("VGW.INI")));

    resetProgramSettings();
    MainWindow exiting;
    exiting.setSettingsFileName(dir.file("exit.ini"));
    // closeWithoutSaving neither writes the file nor records a window size in the settings.
    exiting.closeWithoutSaving();
    EXPECT_FALSE(pathExists(dir.file("exit.ini")));
    EXPECT_FALSE(ProgramSettings::snapshot().mainWindow.hasSize);
}

TEST(MainFrame, HelpPanelsOpenTheirPagesAndEveryLinkLeadsSomewhere) {
    AppFirst app;
    MainWindow window;
    // A panel is mapped to its page, and the help window opens that page from the qrc:/help
    // resources.
    window.showHelpPanel(HelpPanel::Keys);
    HelpWindow& help = window.helpWindow();
    EXPECT_EQ(help.windowTitle(), "Help for Tervane");
    EXPECT_EQ(help.browser()->source().toString(), "qrc:/help/keys.html");
    EXPECT_TRUE(help.browser()->toPlainText().contains("Shift+Insert"));

    // The Help Index command leads to the index page, the same as its panel.
    window.runCommand(CommandId::HelpIndex);
    EXPECT_EQ(help.browser()->source().toString(), "qrc:/help/help_index.html");
    // The import window's page tells what it leaves out.
    window.showHelpPanel(HelpPanel::Import);
    EXPECT_TRUE(help.browser()->toPlainText().contains("Bookmarks of https and of any other scheme"))
        << help.browser()->toPlainText().toStdString();

    // A check that finds nothing new turns an unviewed "Changed!" back: the list's page says so.
    window.showHelpPanel(HelpPanel::VigilList);
    EXPECT_TRUE(help.browser()->toPlainText().contains("Changed! and was not viewed yet"));

    // Every panel the windows ask for, and every link of every page, names a page we ship.
    QStringList addresses;
    // These are panel numbers as the windows ask for them. pageOf turns each into a qrc address,
    // which may end in a #fragment.
    for (int panel : {2000, 100, 1000, 700, 800, 900, 201, 202, 203, 204, 205, 206, 207, 300})
        addresses << HelpWindow::pageOf(panel);
    // These are the html pages compiled into the :/help resource, and at least 9 are expected.
    const QStringList pages = QDir(QStringLiteral(":/help")).entryList({"*.html"});
    EXPECT_GE(pages.size(), 9);
    // Each href's quoted target is captured. Stylesheet links are skipped as they are not pages,
    // and the rest are resolved against qrc:/help/.
    const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    for (const QString& page : pages) {
        QFile file(QStringLiteral(":/help/") + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString html = QString::fromUtf8(file.readAll());
        for (auto m = href.globalMatch(html); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (!target.endsWith(QLatin1String(".css"))) addresses << QStringLiteral("qrc:/help/") + target;
        }
    }
    for (const QString& address : addresses) {
        const QUrl url(address);
        // A qrc URL's path with ':' before it is the resource path, e.g. qrc:/help/keys.html opens
        // :/help/keys.html.
        QFile file(QLatin1Char(':') + url.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << address.toStdString();
        const QString html = QString::fromUtf8(file.readAll());
        // A fragment must match a name="..." anchor in that page's text.
        if (url.hasFragment()) {
            EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(url.fragment()))) << address.toStdString();
        }
    }
}

TEST(MainFrame, HelpAskedForByAModalDialogIsInFrontOfItOnScreenAndTakesInput) {
    AppFirst app;
    resetProgramSettings();
    MainWindow window(QRect(0, 0, 700, 400));
    window.show();
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    WebSettingsRecord record;
    WebSettingsDialog dialog(SettingsTitle::Web, SettingsTarget::NewVigil, &record, &window);
    std::string clicked;
    // The timer fires once dialog.exec() has entered its modal loop, so help is shown while the
    // dialog blocks other windows.
    QTimer::singleShot(0, [&] {
        window.showHelpPanel(HelpPanel::WebSettings);  // as the dialog's Help button asks
        HelpWindow& help = window.helpWindow();
        // Waiting for the window system to expose the help window, since a click sent earlier
        // would not land.
        pumpUntil([&] { return help.isVisible() && help.windowHandle()->isExposed(); });
        EXPECT_TRUE(help.isVisible());
        // The whole frame, title bar included, must fit in the primary screen's available area.
        EXPECT_TRUE(desktop.contains(help.frameGeometry())) << help.x() << "," << help.y();
        // A click as the window system delivers it: a modal dialog would swallow it.
        auto* contents = help.findChildren<QPushButton*>().front();
        // The click is sent to the QWindow rather than the widget, so it goes through the
        // application's modal checks. If the help window were blocked, clicked would not name the
        // contents page.
        QTest::mouseClick(help.windowHandle(), Qt::LeftButton, {},
                          contents->mapTo(&help, contents->rect().center()));
        clicked = help.browser()->source().toString().toStdString();
        // Rejecting ends exec(); without it the test would stay in the modal loop.
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(clicked, "qrc:/help/index.html");
    // The dialog is gone; the help window stays, with the main window.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.helpWindow().isVisible());
    // Help is parented to the main window, not the dialog, which is why it outlives the dialog.
    EXPECT_EQ(window.helpWindow().parentWidget(), &window);
}

TEST(MainFrame, PictureWithTheDisplayMenuOpen) {
    AppFirst app;
    commandServices().newWebVigil = [](MainWindow&) {};
    addTestVigil(VigilKind::Web, "Weather in Lisbon");
    auto ftp = addTestVigil(VigilKind::Ftp, "Mirror of the archive", VigilStatus::Changed);
    ftp->setLastChecked(1700000000);
    ftp->setLastChanged(1700000000);
    addTestVigil(VigilKind::Gopher, "Floodgap news", VigilStatus::HostNotResolved);
    MainWindow window(QRect(0, 0, 860, 360));
    window.fillContainer();
    window.enableCommands();
    window.setStatusText("No change");
    window.show();
    // The window must be visible before its menu is opened and grabbed.
    pumpUntil([&] { return window.isVisible(); });

    QMenu* display = window.menuItem(CommandId::DisplayMenu)->menu();
    // Making Display the bar's active action opens its menu as a separate popup window.
    window.menuBar()->setActiveAction(window.menuItem(CommandId::DisplayMenu));
    pumpUntil([&] { return display->isVisible(); });
    ASSERT_TRUE(display->isVisible());
    // window.grab() renders only the window's own widgets, not the popup, so the menu's own grab
    // is painted over it where the menu sits in window coordinates.
    QPixmap grabbed = window.grab();
    const QRect menu(window.mapFromGlobal(display->mapToGlobal(QPoint(0, 0))), display->size());
    {
        QPainter p(&grabbed);
        p.drawPixmap(menu.topLeft(), display->grab());
    }
    TempDir dir;
    QImage picture = savedPicture(grabbed, dir.file("main_window.png"));
    // The saved image must match the window size, or the widget rectangles below would not line up
    // with its pixels.
    ASSERT_EQ(picture.size(), window.size());
    // The menu whole, under its title; the tool bar; every row's icon, left of
    // the menu; the status line's text.
    const QRect title = window.menuBar()
                            ->actionGeometry(window.menuItem(CommandId::DisplayMenu))
                            .translated(window.menuBar()->mapTo(&window, QPoint()));
    EXPECT_TRUE(picture.rect().contains(menu));
    EXPECT_EQ(menu.left(), title.left());
    // The menu's top must be within 2 pixels of the line just below its title.
    EXPECT_NEAR(menu.top(), title.bottom() + 1, 2);
    // The window's background colour is what inkIn is given as blank, and a count above 0 is taken
    // as something drawn there.
    const QRgb grey = window.palette().color(QPalette::Window).rgb();
    EXPECT_GT(inkIn(picture, placeIn(window, *window.toolBar()), grey), 0);
    const QTreeWidget* list = window.container();
    const QRect viewport = placeIn(window, *list->viewport());
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QRect cell = list->visualItemRect(list->topLevelItem(i)).translated(viewport.topLeft());
        // The icon area spans from the row's left edge to the icon width plus 4 pixels, for the
        // full row height.
        const QRect icon(cell.left(), cell.top(), list->iconSize().width() + 4, cell.height());
        EXPECT_TRUE(viewport.contains(icon)) << i;
        // Each icon must lie left of the pasted menu, so the menu cannot be what made the ink
        // counted there.
        EXPECT_LT(icon.right(), menu.left()) << i;
        EXPECT_GT(inkIn(picture, icon, list->palette().color(QPalette::Base).rgb()), 0) << i;
    }
    const QRect statusLine = placeIn(window, *window.statusBar());
    EXPECT_TRUE(picture.rect().contains(statusLine));
    EXPECT_GT(inkIn(picture, statusLine, grey), 0);
    display->hide();

    // The help window: its buttons and the page drawn.
    window.showHelpPanel(HelpPanel::VigilList);
    HelpWindow& help = window.helpWindow();
    picture = savedPicture(help.grab(), dir.file("help.png"));
    ASSERT_EQ(picture.size(), help.size());
    for (const QPushButton* button : help.findChildren<QPushButton*>()) {
        EXPECT_TRUE(picture.rect().contains(placeIn(help, *button))) << button->text().toStdString();
        EXPECT_GT(inkIn(picture, placeIn(help, *button).adjusted(4, 4, -4, -4),
                        button->palette().color(QPalette::Button).rgb()),
                  0)
            << button->text().toStdString();
    }
    const QWidget* page = help.browser()->viewport();
    EXPECT_TRUE(picture.rect().contains(placeIn(help, *page)));
    // More than 1000 is asked of the page, not just above 0, so that a border alone would not
    // pass.
    EXPECT_GT(inkIn(picture, placeIn(help, *page), page->palette().color(QPalette::Base).rgb()), 1000);

    // A row's pop-up menu: every entry whole, those it can do now darker than the rest.
    listLoaded = 1;
    QTreeWidgetItem* row = window.container()->topLevelItem(1);
    window.container()->setCurrentItem(row);
    // The pop-up menu is returned owned by the caller, and unique_ptr deletes it at the end of the
    // test.
    std::unique_ptr<QMenu> popUp = window.menuHandler().buildPopUpMenu(row);
    ASSERT_NE(popUp, nullptr);
    popUp->popup(QPoint(100, 100));
    pumpUntil([&] { return popUp->isVisible(); });
    picture = savedPicture(popUp->grab(), dir.file("popup.png"));
    ASSERT_EQ(picture.size(), popUp->size());
    // darkestDisabled starts at 255 and lightestEnabled at 0, so the first entry of each kind sets
    // them.
    int darkestDisabled = 255, lightestEnabled = 0, enabled = 0;
    for (QAction* entry : popUp->actions()) {
        if (entry->isSeparator()) continue;
        const QRect at = popUp->actionGeometry(entry);
        EXPECT_TRUE(picture.rect().contains(at)) << entry->text().toStdString();
        // An entry's darkest grey pixel is taken as its text colour.
        int darkest = 255;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x) darkest = std::min(darkest, qGray(picture.pixel(x, y)));
        if (entry->isEnabled()) {
            ++enabled;
            lightestEnabled = std::max(lightestEnabled, darkest);
        } else {
            darkestDisabled = std::min(darkestDisabled, darkest);
        }
    }
    EXPECT_GT(enabled, 0);
    // Every enabled entry's text must be darker than every disabled one's: e.g. a lightest enabled
    // value of 40 against a darkest disabled value of 120 passes, but 130 against 120 fails.
    EXPECT_LT(lightestEnabled, darkestDisabled);
    // Disabled text must still show, darker than the menu's background.
    EXPECT_LT(darkestDisabled, qGray(popUp->palette().color(QPalette::Window).rgb()));
}
