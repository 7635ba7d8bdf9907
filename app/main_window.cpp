/*
 * Builds the program's main window and routes every user command. The Vigil list is a flat
 * QTreeWidget with one VigilCnrObject row per Vigil, found again through rowMap_ by Vigil id. Menu
 * items, tool bar buttons and shortcuts all go through runCommand. There, commandAllowed checks
 * MainCommandHandler::available and, for menu items, whether their menu-bar menu is enabled. Every
 * menu but Help stays disabled until enableCommands runs after the list is loaded. A close asks
 * saveAtClose first in interactive runs, then stores the layout into the settings file and quits
 * the loop. The global mainWindow lets other threads reach the window through the free
 * refreshVigilRecord.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

#include "app/command_ids.h"
#include "app/help_window.h"
#include "app/main_command_handler.h"
#include "app/main_run.h"
#include "app/main_window_event.h"
#include "app/sort_orders.h"
#include "app/status_texts.h"
#include "app/vigil_cnr_object.h"
#include "app/vigil_icons.h"
#include "app/vigil_menu_handler.h"
#include "core/program_settings.h"
#include "core/run_state.h"
#include "core/vigil.h"
#include "core/vigil_list.h"
#include "platform/qt/window_event.h"

// Set at the start of build and cleared only by the window it points to. refreshVigilRecord and
// the failure box in main_run.cpp test it before use.
MainWindow* mainWindow = nullptr;

namespace {

// Twenty seconds between TimerTick events. The timer only gets its interval here; startCheckTimer
// and stopCheckTimer start and stop it.
constexpr int kTimerMs = 20000;
// Icon sides in pixels, chosen by setSmallIcons.
constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 32;

// The menus that wait for the list; Help works from the start.
constexpr int kListMenus[] = {CommandId::ActionsMenu, CommandId::VigilMenu, CommandId::SettingsMenu,
                              CommandId::DisplayMenu, CommandId::UrlMenu};

}  // namespace

// Used when no stored placement applies: 900 by 460, placed by the window system.
MainWindow::MainWindow() {
    build();
    resize(900, 460);
}

// The rect is the client area stored by storeLayout. move places the frame's corner, matching the
// pos() that storeLayout saves.
MainWindow::MainWindow(const QRect& rect) {
    build();
    move(rect.topLeft());
    resize(rect.size());
}

// A window built later would have taken the pointer, so only the window it names may clear it.
MainWindow::~MainWindow() {
    if (mainWindow == this) mainWindow = nullptr;
}

// The order matters. commandHandler_ must exist before any menu's aboutToShow or
// updateCommandStates runs. menuHandler_ needs container_. applyDisplaySettings sets checks on
// menuItems_ and styles toolBar_, so it runs after both are built.
void MainWindow::build() {
    // Set first so that code reached during construction already finds the window.
    mainWindow = this;
    setWindowTitle(QStringLiteral("Tervane"));
    setWindowIcon(vigilIcon(IconId::Program));

    commandHandler_ = std::make_unique<MainCommandHandler>(*this);
    buildContainer();
    menuHandler_ = std::make_unique<VigilMenuHandler>(*this, container_);
    buildMenuBar();
    buildToolBar();
    applyDisplaySettings();

    statusLine_ = new QLabel(this);
    statusBar()->addWidget(statusLine_, 1);
    setStatusText(QString::fromLatin1(statusTexts[StatusTextIndex::Initializing]));

    // F1 on the list: its help.
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [this] { showHelpPanel(HelpPanel::VigilList); });
    addAction(help);

    // Interval only; nothing is posted until startCheckTimer.
    checkTimer_.setInterval(kTimerMs);
    connect(&checkTimer_, &QTimer::timeout, this, [] { postWindowEvent(MainWindowEvent::TimerTick, 1); });
    // Leaves the menu-bar menus disabled by buildMenuBar as they are: updateCommandStates skips
    // actions that own a menu.
    updateCommandStates();
}

void MainWindow::buildContainer() {
    container_ = new QTreeWidget(this);
    // The four labels here, and the four-entry arrays in applyDisplaySettings and storeLayout,
    // follow the same column order: Description, Status, Last Checked, Last Changed.
    container_->setColumnCount(VigilCnrObject::ColumnCount);
    container_->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Status"),
                                 QStringLiteral("Last Checked"), QStringLiteral("Last Changed")});
    // Rows have no children, so no expand decorations are drawn.
    container_->setRootIsDecorated(false);
    container_->setUniformRowHeights(true);
    // Shift and Ctrl selection of several rows; selectedRows and selectedCount read the result.
    container_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    container_->setAllColumnsShowFocus(true);
    container_->header()->setSectionsMovable(false);
    // Widths are the user's: stored at close, given back at the next start.
    container_->header()->setStretchLastSection(false);
    // Drops land on the viewport, so the filter is installed there; eventFilter accepts only
    // colour drops.
    container_->viewport()->setAcceptDrops(true);
    container_->viewport()->installEventFilter(this);
    setCentralWidget(container_);

    // Double click or Enter on a row views it.
    connect(container_, &QTreeWidget::itemActivated, this,
            [](QTreeWidgetItem* row, int) { static_cast<VigilCnrObject*>(row)->open(); });
    // Only indexes in column 0 are kept, so a newly selected row counts once however many columns
    // are shown. The list is in the order the selection model reports.
    connect(container_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                QList<QTreeWidgetItem*> rows;
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == 0) rows.push_back(container_->topLevelItem(index.row()));
                selectionChanged(rows);
            });
}

// Every item is recorded in menuItems_ under its command id and runs through runCommand. A
// shortcut is therefore checked the same way as a click, even while its menu is disabled.
QAction* MainWindow::addItem(QMenu* menu, int id, const QString& text, const QKeySequence& key) {
    auto* action = menu->addAction(text);
    action->setData(id);
    if (!key.isEmpty()) action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    menuItems_[id] = action;
    return action;
}

// A null parent puts the menu on the menu bar. The menu's own action carries its id in data(),
// which the walk in buildMenuBar reads. Command states are refreshed each time the menu opens.
QMenu* MainWindow::addMenu(QMenu* parent, int id, const QString& text) {
    QMenu* menu = parent ? parent->addMenu(text) : menuBar()->addMenu(text);
    menu->menuAction()->setData(id);
    menuItems_[id] = menu->menuAction();
    connect(menu, &QMenu::aboutToShow, this, [this] { updateCommandStates(); });
    return menu;
}

void MainWindow::buildMenuBar() {
    using namespace CommandId;
    QMenu* vigil = addMenu(nullptr, VigilMenu, QStringLiteral("&Vigil"));
    // Ctrl+C checks the selection here; copying a URL is Ctrl+Ins in the URL menu.
    addItem(vigil, CheckSelected, QStringLiteral("&Check Selected\tCtrl+C"), QKeySequence(Qt::CTRL | Qt::Key_C));
    addItem(vigil, ResetSelected, QStringLiteral("&Reset Selected\tCtrl+R"), QKeySequence(Qt::CTRL | Qt::Key_R));
    addItem(vigil, ViewSelected, QStringLiteral("&View Selected"));
    addItem(vigil, ViewInNewWindow, QStringLiteral("V&iew Selected In New Window"));
    addItem(vigil, StartWatching, QStringLiteral("Start &Watching Selected"));
    addItem(vigil, StopWatching, QStringLiteral("&Stop Watching Selected"));
    vigil->addSeparator();
    QMenu* newMenu = addMenu(vigil, NewMenu, QStringLiteral("&New"));
    addItem(newMenu, NewWeb, QStringLiteral("&Web...\tCtrl+W"), QKeySequence(Qt::CTRL | Qt::Key_W));
    addItem(newMenu, NewFtp, QStringLiteral("&FTP...\tCtrl+F"), QKeySequence(Qt::CTRL | Qt::Key_F));
    addItem(newMenu, NewGopher, QStringLiteral("&Gopher...\tCtrl+G"), QKeySequence(Qt::CTRL | Qt::Key_G));
    addItem(vigil, Edit, QStringLiteral("&Edit\tCtrl+E"), QKeySequence(Qt::CTRL | Qt::Key_E));
    vigil->addSeparator();
    addItem(vigil, Delete, QStringLiteral("&Delete\tCtrl+D"), QKeySequence(Qt::CTRL | Qt::Key_D));
    vigil->addSeparator();
    addItem(vigil, Exit, QStringLiteral("E&xit"));

    QMenu* url = addMenu(nullptr, UrlMenu, QStringLiteral("&URL"));
    addItem(url, CopyUrl, QStringLiteral("&Copy\tCtrl+Ins"), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    addItem(url, PasteUrl, QStringLiteral("&Paste\tShift+Ins"), QKeySequence(Qt::SHIFT | Qt::Key_Insert));

    QMenu* actions = addMenu(nullptr, ActionsMenu, QStringLiteral("&Actions"));
    addItem(actions, CheckAll, QStringLiteral("&Check All\tF5"), QKeySequence(Qt::Key_F5));
    addItem(actions, ResetAll, QStringLiteral("&Reset All\tF6"), QKeySequence(Qt::Key_F6));
    addItem(actions, StartWatchingAll, QStringLiteral("Start &Watching All"));
    addItem(actions, StopWatchingAll, QStringLiteral("&Stop Watching All"));
    actions->addSeparator();
    QMenu* sortBy = addMenu(actions, SortMenu, QStringLiteral("S&ort By"));
    addItem(sortBy, SortByDescription, QStringLiteral("&Description"));
    addItem(sortBy, SortByLastChecked, QStringLiteral("&Last Time Checked"));
    addItem(sortBy, SortByLastChanged, QStringLiteral("Last Time &Changed"));
    addItem(sortBy, SortByStatus, QStringLiteral("&Status"));
    addItem(sortBy, SortByType, QStringLiteral("&Type"));
    actions->addSeparator();
    addItem(actions, Import, QStringLiteral("&Import"));

    QMenu* settings = addMenu(nullptr, SettingsMenu, QStringLiteral("&Settings"));
    addItem(settings, OpenProgramSettings, QStringLiteral("&Program Settings..."));

    QMenu* display = addMenu(nullptr, DisplayMenu, QStringLiteral("&Display"));
    addItem(display, Font, QStringLiteral("&Font..."));
    display->addSeparator();
    QMenu* columns = addMenu(display, ColumnsMenu, QStringLiteral("&Columns"));
    addItem(columns, ShowStatus, QStringLiteral("Show S&tatus"));
    addItem(columns, ShowChecked, QStringLiteral("Show Last &Checked"));
    addItem(columns, ShowChanged, QStringLiteral("Show Last Chan&ged"));
    display->addSeparator();
    addItem(display, ShowToolbar, QStringLiteral("&Show Toolbar"));
    QMenu* buttons = addMenu(display, ButtonsMenu, QStringLiteral("Toolbar &Buttons"));
    addItem(buttons, TextAndIcons, QStringLiteral("Text &And Icons"));
    addItem(buttons, TextOnly, QStringLiteral("&Text Only"));
    addItem(buttons, IconsOnly, QStringLiteral("&Icons Only"));
    display->addSeparator();
    addItem(display, StatusIcons, QStringLiteral("&Use Status Icons"));
    addItem(display, SmallIcons, QStringLiteral("S&mall Vigil Icons"));
    // These items show on/off state, set from the settings by applyDisplaySettings and
    // setButtonView.
    for (int id : {ShowStatus, ShowChecked, ShowChanged, ShowToolbar, TextAndIcons, TextOnly, IconsOnly,
                   StatusIcons, SmallIcons})
        menuItems_[id]->setCheckable(true);

    QMenu* help = addMenu(nullptr, HelpMenu, QStringLiteral("&Help"));
    addItem(help, HelpContents, QStringLiteral("Help &Contents"));
    addItem(help, HelpIndex, QStringLiteral("Help &Index"));
    addItem(help, About, QStringLiteral("&About..."));
    addItem(help, HomePage, QStringLiteral("Tervane Home Page"));

    // Which menu-bar menu each item sits in (through its submenus).
    for (const auto& [id, action] : menuItems_) {
        // Climbs from an item to the QMenu holding it, then to that menu's own action, until an
        // action sits in no QMenu. For example, SortByStatus lies in the Sort By menu, whose
        // action lies in Actions, whose action sits on the menu bar: its entry is ActionsMenu. A
        // menu-bar menu maps to itself.
        QAction* top = action;
        for (;;) {
            const auto owners = top->associatedObjects();
            QMenu* owner = nullptr;
            // If an action were in several menus, the last QMenu listed would win.
            for (QObject* o : owners)
                if (auto* m = qobject_cast<QMenu*>(o)) owner = m;
            if (!owner) break;
            top = owner->menuAction();
        }
        menuOfItem_[id] = top->data().toInt();
    }

    // Only Help while the list loads.
    for (int id : kListMenus) menuItems_[id]->setEnabled(false);
}

void MainWindow::buildToolBar() {
    struct Button {
        int id;
        int bitmap;
        const char* text;
        const char* flyOver;
        bool startsGroup;
    };
    static const Button kButtons[] = {
        {CommandId::ButtonCheckAll, BitmapId::CheckAll, "Check All", "Check all Vigils", true},
        {CommandId::ButtonResetAll, BitmapId::ResetAll, "Reset All", "Reset all Vigils", false},
        {CommandId::ButtonNewWeb, BitmapId::NewWeb, "New Web", "New Web Vigil", true},
        {CommandId::ButtonNewFtp, BitmapId::NewFtp, "New FTP", "New FTP Vigil", false},
        {CommandId::ButtonNewGopher, BitmapId::NewGopher, "New Gopher", "New Gopher Vigil", false},
    };
    // Each button starts disabled; updateCommandStates enables it once commandsEnabled_ is set and
    // the handler makes it available.
    toolBar_ = addToolBar(QStringLiteral("Tool bar"));
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setMovable(false);
    for (const Button& b : kButtons) {
        // A group start gets a separator before it, except the first button, which has nothing to
        // its left.
        if (b.startsGroup && &b != kButtons) toolBar_->addSeparator();
        QAction* action = toolBar_->addAction(vigilIcon(b.bitmap), QString::fromLatin1(b.text));
        action->setToolTip(QString::fromLatin1(b.flyOver));
        action->setData(b.id);
        action->setEnabled(false);
        const int id = b.id;
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        // Button ids are looked up before menu ids in commandAllowed.
        buttons_[b.id] = action;
    }
}

void MainWindow::applyDisplaySettings() {
    const SettingsValues s = ProgramSettings::snapshot();
    // The Description column is always shown.
    const bool shown[VigilCnrObject::ColumnCount] = {true, s.showStatus, s.showChecked, s.showChanged};
    const int widths[VigilCnrObject::ColumnCount] = {s.iconWidth, s.statusWidth, s.checkWidth, s.changeWidth};
    // A width of zero or less takes the fallback. For example, statusWidth 0 gives 190, and column
    // 0 uses descWidth, or 300 when that is unset too. Column 0's stored width is iconWidth.
    const int fallback[VigilCnrObject::ColumnCount] = {s.descWidth > 0 ? s.descWidth : 300, 190, 180, 180};
    for (int c = 0; c < VigilCnrObject::ColumnCount; ++c) {
        container_->setColumnHidden(c, !shown[c]);
        container_->setColumnWidth(c, widths[c] > 0 ? widths[c] : fallback[c]);
    }
    setSmallIcons(s.smallIcons);
    if (s.font.set) {
        QFont font(QString::fromStdString(s.font.face));
        // A stored size of zero or less keeps the face's default size.
        if (s.font.size > 0) font.setPointSize(s.font.size);
        font.setBold(s.font.bold);
        font.setItalic(s.font.italic);
        font.setUnderline(s.font.underscore);
        font.setStrikeOut(s.font.strikeout);
        setListFont(font);
    }
    const QPalette palette = container_->palette();
    // A colour not set in the settings keeps the palette's current one; the palette is replaced
    // only when at least one is set.
    const QColor foreground = s.foreground.set ? QColor(s.foreground.red, s.foreground.green, s.foreground.blue)
                                               : palette.color(QPalette::Text);
    const QColor background = s.background.set ? QColor(s.background.red, s.background.green, s.background.blue)
                                               : palette.color(QPalette::Base);
    if (s.foreground.set || s.background.set) setListColors(foreground, background);

    using namespace CommandId;
    menuItems_[ShowStatus]->setChecked(s.showStatus);
    menuItems_[ShowChecked]->setChecked(s.showChecked);
    menuItems_[ShowChanged]->setChecked(s.showChanged);
    menuItems_[StatusIcons]->setChecked(s.statusIcons);
    menuItems_[SmallIcons]->setChecked(s.smallIcons);
    menuItems_[ShowToolbar]->setChecked(s.showToolbar);
    setToolBarShown(s.showToolbar);
    // Also sets the three button-view checks so exactly one shows.
    setButtonView(s.buttonView);
}

void MainWindow::setStatusText(const QString& text) {
    statusLine_->setText(text);
}

// --- The list

void MainWindow::fillContainer() {
    // Each row keeps its index in the snapshot, so a null entry is skipped but still uses up its
    // index.
    const std::vector<std::shared_ptr<Vigil>> list = vigilList().snapshot();
    if (!list.empty()) {
        const bool statusIcons = ProgramSettings::snapshot().statusIcons;
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<qsizetype>(list.size()));
        for (size_t i = 0; i < list.size(); ++i) {
            const std::shared_ptr<Vigil>& vigil = list[i];
            if (!vigil) continue;
            // The same choice refreshRowIcons makes: a status icon if the setting is on, else the
            // kind's icon.
            const int icon = statusIcons ? statusIcon(vigil->status()) : kindIcon(vigil->kind());
            auto* row = new VigilCnrObject(vigil, icon, static_cast<int>(i));
            rows.push_back(row);
            rowMap_[vigil->id()] = row;
        }
        container_->addTopLevelItems(rows);
    }
    // Posted even for an empty list: startup goes on either way.
    postWindowEvent(MainWindowEvent::StartupComplete);
}

// The new row is appended at the end, its position being the current row count. False if no Vigil
// has that id.
bool MainWindow::addVigilObject(int identifier) {
    std::shared_ptr<Vigil> vigil = vigilList().find(identifier);
    if (!vigil) return false;
    // The kind's icon whatever the setting: the next refresh sets a status icon.
    auto* row = new VigilCnrObject(vigil, kindIcon(vigil->kind()), container_->topLevelItemCount());
    container_->addTopLevelItem(row);
    rowMap_[identifier] = row;
    return true;
}

// Null for an id with no row, such as one already removed; callers skip it.
VigilCnrObject* MainWindow::rowOf(int identifier) const {
    const auto found = rowMap_.find(identifier);
    return found == rowMap_.end() ? nullptr : found->second;
}

void MainWindow::refreshVigilRecord(int identifier) {
    // The list is held while the row reads its Vigil.
    VigilList::Hold hold(vigilList());
    if (VigilCnrObject* row = rowOf(identifier)) row->refresh();
}

// An unknown id does nothing. The map entry is erased with the row, so rowOf never returns a
// deleted row.
void MainWindow::removeVigilObject(int identifier) {
    const auto found = rowMap_.find(identifier);
    if (found == rowMap_.end()) return;
    delete found->second;  // leaves the container
    rowMap_.erase(found);
}

// Null when no row has the cursor.
VigilCnrObject* MainWindow::cursoredRow() const {
    return static_cast<VigilCnrObject*>(container_->currentItem());
}

// In display order, top to bottom.
std::vector<VigilCnrObject*> MainWindow::selectedRows() const {
    std::vector<VigilCnrObject*> rows;
    for (int i = 0; i < container_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = container_->topLevelItem(i);
        if (row->isSelected()) rows.push_back(static_cast<VigilCnrObject*>(row));
    }
    return rows;
}

// Counts only up to 2: callers need only tell none, one and several apart.
int MainWindow::selectedCount() const {
    int count = 0;
    for (int i = 0; i < container_->topLevelItemCount() && count < 2; ++i)
        if (container_->topLevelItem(i)->isSelected()) ++count;
    return count;
}

// Only with status icons on. The status text of the last newly selected row replaces the status
// line.
void MainWindow::selectionChanged(const QList<QTreeWidgetItem*>& nowSelected) {
    if (nowSelected.isEmpty() || !ProgramSettings::snapshot().statusIcons) return;
    const auto* row = static_cast<const VigilCnrObject*>(nowSelected.back());
    setStatusText(row->text(VigilCnrObject::StatusColumn));
}

void MainWindow::sortRows(const SortOrder& order) {
    // takeChildren clears the cursor and the selection, so both are noted first and put back
    // after.
    QTreeWidgetItem* current = container_->currentItem();
    const std::vector<VigilCnrObject*> selected = selectedRows();
    const QList<QTreeWidgetItem*> taken = container_->invisibleRootItem()->takeChildren();
    std::vector<const Vigil*> vigils;
    vigils.reserve(static_cast<size_t>(taken.size()));
    for (QTreeWidgetItem* row : taken) vigils.push_back(static_cast<VigilCnrObject*>(row)->vigil().get());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(taken.size());
    // sortedPositions gives indexes into taken. For example, rows A, B, C with positions 2, 0, 1
    // come back as C, A, B.
    for (size_t position : sortedPositions(vigils, order)) rows.append(taken[static_cast<qsizetype>(position)]);
    container_->addTopLevelItems(rows);
    // NoUpdate moves the cursor without touching the selection restored next.
    if (current) container_->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (VigilCnrObject* row : selected) row->setSelected(true);
}

void MainWindow::refreshRowIcons() {
    const bool statusIcons = ProgramSettings::snapshot().statusIcons;
    // The list is held while every row reads its Vigil's status and kind.
    VigilList::Hold hold(vigilList());
    for (int i = 0; i < container_->topLevelItemCount(); ++i) {
        auto* row = static_cast<VigilCnrObject*>(container_->topLevelItem(i));
        const Vigil& vigil = *row->vigil();
        row->setIconId(statusIcons ? statusIcon(vigil.status()) : kindIcon(vigil.kind()));
    }
}

// --- Display

void MainWindow::setColumnShown(int column, bool shown) {
    // The Description column stays; hidden columns keep their place, so the
    // order never changes whatever the order of the toggles.
    if (column <= VigilCnrObject::DescriptionColumn || column >= VigilCnrObject::ColumnCount) return;
    // Only columns 1 to ColumnCount minus 1 can change.
    container_->setColumnHidden(column, !shown);
}

void MainWindow::setSmallIcons(bool small) {
    const int side = small ? kSmallIcon : kLargeIcon;
    container_->setIconSize(QSize(side, side));
}

void MainWindow::setToolBarShown(bool shown) {
    toolBar_->setVisible(shown);
}

// Any value other than ButtonText or ButtonBitmaps gives text beside icons.
void MainWindow::setButtonView(int view) {
    using namespace CommandId;
    Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon;
    int checked = TextAndIcons;
    if (view == ButtonText) {
        style = Qt::ToolButtonTextOnly;
        checked = TextOnly;
    } else if (view == ButtonBitmaps) {
        style = Qt::ToolButtonIconOnly;
        checked = IconsOnly;
    }
    toolBar_->setToolButtonStyle(style);
    for (int id : {TextAndIcons, TextOnly, IconsOnly}) menuItems_[id]->setChecked(id == checked);
}

void MainWindow::setListFont(const QFont& font) {
    container_->setFont(font);
}

QFont MainWindow::listFont() const {
    return container_->font();
}

// Only the Text and Base roles change. listForeground and listBackground read those roles back for
// storeLayout.
void MainWindow::setListColors(const QColor& foreground, const QColor& background) {
    QPalette palette = container_->palette();
    palette.setColor(QPalette::Text, foreground);
    palette.setColor(QPalette::Base, background);
    container_->setPalette(palette);
}

QColor MainWindow::listForeground() const {
    return container_->palette().color(QPalette::Text);
}

QColor MainWindow::listBackground() const {
    return container_->palette().color(QPalette::Base);
}

// Only the list's viewport is filtered. A drag without a colour returns false, so Qt handles it as
// usual.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != container_->viewport()) return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasColor()) return false;
        drag->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasColor()) return false;
        const QColor colour = qvariant_cast<QColor>(drop->mimeData()->colorData());
        // Ctrl while dropping sets the text colour; a plain drop sets the background.
        if (drop->modifiers() & Qt::ControlModifier) setListColors(colour, listBackground());
        else setListColors(listForeground(), colour);
        drop->acceptProposedAction();
        return true;
    }
    return false;
}

// --- Menus, tool bar and commands

QAction* MainWindow::menuItem(int id) const {
    const auto found = menuItems_.find(id);
    return found == menuItems_.end() ? nullptr : found->second;
}

QAction* MainWindow::toolBarButton(int id) const {
    const auto found = buttons_.find(id);
    return found == buttons_.end() ? nullptr : found->second;
}

// An unknown id is ignored.
void MainWindow::enableMenuItem(int id) {
    if (QAction* item = menuItem(id)) item->setEnabled(true);
}

// The flag lets tool bar buttons on. The list menus are turned on only here, since
// updateCommandStates never touches menu actions.
void MainWindow::enableCommands() {
    commandsEnabled_ = true;
    for (int id : kListMenus) enableMenuItem(id);
    updateCommandStates();
}

// Leaf items follow the handler alone. Buttons also need commandsEnabled_, since they are not
// inside a disabled menu.
void MainWindow::updateCommandStates() {
    for (const auto& [id, action] : menuItems_)
        if (!action->menu()) action->setEnabled(commandHandler_->available(id));
    for (const auto& [id, action] : buttons_) action->setEnabled(commandsEnabled_ && commandHandler_->available(id));
}

// A button's enabled state already includes commandsEnabled_ and availability. For a menu item,
// its menu-bar menu must also be enabled. For example, F5 before the load is refused because
// Actions is disabled, while Help items always pass.
bool MainWindow::commandAllowed(int id) const {
    if (const QAction* button = toolBarButton(id)) return button->isEnabled();
    if (!commandHandler_->available(id)) return false;
    const auto menu = menuOfItem_.find(id);
    // Items of the pop-up menus only: the pop-up appears once the list is loaded.
    if (menu == menuOfItem_.end()) return true;
    const QAction* top = menuItem(menu->second);
    return top && top->isEnabled();
}

// The one entry for menu items, buttons and shortcuts; a refused command does nothing.
void MainWindow::runCommand(int id) {
    if (commandAllowed(id)) commandHandler_->command(id);
}

// --- Help

HelpWindow& MainWindow::helpWindow() {
    // Built on first use, parented to the window, and kept for later panels.
    if (!helpWindow_) helpWindow_ = new HelpWindow(this);
    return *helpWindow_;
}

void MainWindow::showHelpPanel(int panelId) {
    helpWindow().showPanel(panelId);
}

// --- Timer and close

void MainWindow::startCheckTimer() {
    checkTimer_.start();
}

void MainWindow::stopCheckTimer() {
    checkTimer_.stop();
}

// The flag only skips storeLayout. closeEvent clears it if the close is refused.
void MainWindow::closeWithoutSaving() {
    closingWithoutSaving_ = true;
    close();
}

// In a batch run nothing is asked and no layout is stored; finishRun saves the list after the loop
// ends.
void MainWindow::closeEvent(QCloseEvent* event) {
    // Asked before anything of the run is stopped: the user may keep the window.
    if (!runState().batchMode && !saveAtClose(*this)) {
        closingWithoutSaving_ = false;
        event->ignore();
        return;
    }
    if (!closingWithoutSaving_ && !runState().batchMode) storeLayout();
    event->accept();
    if (helpWindow_) helpWindow_->close();
    // The main window ends the run even while other windows are open, and
    // hidden (batch mode) it would end none by closing.
    QCoreApplication::quit();
}

// Stops the timer and asks every Vigil to stop, then writes colours, placement and column widths
// into the settings and saves them.
void MainWindow::storeLayout() {
    stopCheckTimer();
    for (const std::shared_ptr<Vigil>& vigil : vigilList().snapshot())
        if (vigil) vigil->requestStop();

    const QColor foreground = listForeground();
    const QColor background = listBackground();
    // geometry() is the client area and pos() the frame's corner, which is the pair the rect
    // constructor applies.
    const QRect frame = geometry();
    const QPoint corner = pos();
    // Widths are measured only with at least one row and a cursored row. Otherwise every width is
    // -1, and every stored width stays as it was.
    const bool measure = container_->topLevelItemCount() > 0 && container_->currentItem() != nullptr;
    int widths[VigilCnrObject::ColumnCount];
    for (int c = 0; c < VigilCnrObject::ColumnCount; ++c)
        widths[c] = container_->isColumnHidden(c) || !measure ? -1 : container_->columnWidth(c);

    ProgramSettings::update([&](SettingsValues& s) {
        // Colours are always written as set, so the next start applies them even if they came from
        // the default palette.
        s.foreground = ColorSetting{true, foreground.red(), foreground.green(), foreground.blue()};
        s.background = ColorSetting{true, background.red(), background.green(), background.blue()};
        s.mainWindow.hasPosition = s.mainWindow.hasSize = true;
        s.mainWindow.x = corner.x();
        s.mainWindow.y = corner.y();
        s.mainWindow.width = frame.width();
        s.mainWindow.height = frame.height();
        // A column that is not shown keeps its stored width.
        int* stored[VigilCnrObject::ColumnCount] = {&s.iconWidth, &s.statusWidth, &s.checkWidth, &s.changeWidth};
        for (int c = 0; c < VigilCnrObject::ColumnCount; ++c)
            if (widths[c] > 0) *stored[c] = widths[c];
    });
    // Empty unless setSettingsFileName was called, as openMainWindow does.
    if (!settingsFileName_.empty()) ProgramSettings::save(settingsFileName_);
}

// Can be called from any thread. On the window thread it refreshes at once; from another thread
// the refresh is queued to the application's thread. If the window or its row is gone when it
// runs, nothing happens.
void refreshVigilRecord(int identifier) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) {
        if (mainWindow) mainWindow->refreshVigilRecord(identifier);
        return;
    }
    QMetaObject::invokeMethod(
        app, [identifier] { if (mainWindow) mainWindow->refreshVigilRecord(identifier); },
        Qt::QueuedConnection);
}
