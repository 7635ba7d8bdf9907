/*
 * Tests the modal information window in its two forms, About and Welcome. It checks the label
 * texts, the layout as read from a grabbed picture, the buttons and focus, where the window opens
 * relative to its owner, and what the show functions return. The helpers in the anonymous
 * namespace find labels by object name and queue actions on whichever InfoWindow is the active
 * modal widget. That lets a test call a blocking show function and still click inside the window.
 * Layout checks compare child rectangles, mapped into window coordinates, with the pixels of the
 * grab.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <initializer_list>

#include "app/info_window.h"
#include "core/change_message.h"
#include "platform/qt/app_setup.h"
#include "support/qt_test_app.h"
#include "support/window_test_helpers.h"

namespace {

QString line(const InfoWindow& w, const char* name) {
    const auto* label = w.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// Runs act on the modal window once it is shown.
void whenShown(const std::function<void(InfoWindow&)>& act) {
    // A zero-delay timer fires only once an event loop runs, which here is the modal loop of the
    // show function called next, so whenShown must be called before that show call. ASSERT_NE
    // inside the lambda only leaves the lambda, not the test.
    QTimer::singleShot(0, [act] {
        auto* w = dynamic_cast<InfoWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        act(*w);
    });
}

// The picture of a shown window: the banner whole and centred at the top, and
// beneath it each line of text whole, in order. Gives where the last line ends.
int expectBannerAndLines(const InfoWindow& w, const QImage& picture, std::initializer_list<const char*> lines) {
    EXPECT_EQ(picture.size(), w.size());
    const QRect banner = placeIn(w, *w.findChild<QLabel*>("banner"));
    // The banner's area of the grab must match the pixmap pixel for pixel; the pixmap is converted
    // to RGB32 to be compared with the grabbed image.
    EXPECT_EQ(picture.copy(banner), InfoWindow::banner().toImage().convertToFormat(QImage::Format_RGB32));
    // Centred to within one pixel: the left margin is compared with the right margin. For a width
    // of 300 with the banner spanning 5..294, both margins are 5.
    EXPECT_LE(std::abs(banner.left() - (w.width() - 1 - banner.right())), 1);
    // The window background colour; inkIn counts pixels that differ from it, so a label that drew
    // no text yields 0.
    const QRgb grey = w.palette().color(QPalette::Window).rgb();
    int above = banner.bottom();
    for (const char* name : lines) {
        const auto* label = w.findChild<QLabel*>(QString::fromLatin1(name));
        const QRect at = placeIn(w, *label);
        EXPECT_TRUE(picture.rect().contains(at)) << name;
        // Each line must start below the bottom of the banner or of the line before it, which
        // enforces the listed order.
        EXPECT_GT(at.top(), above) << name;
        // The text's advance must not exceed the label width; a wider text would be clipped.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << name;
        EXPECT_GT(inkIn(picture, at, grey), 0) << name;
        above = at.bottom();
    }
    return above;
}

}  // namespace

// The banner's pixmap is checked at 290 by 61.
TEST(InfoWindow, AboutShowsBannerVersionAndCopyrightWithoutButtons) {
    testApp();
    InfoWindow about(InfoWindow::About, nullptr);
    EXPECT_TRUE(about.findChild<QLabel*>("banner")->pixmap().size() == QSize(290, 61));
    // The version the change e-mail gives too.
    const std::string mail = composeChangeMessage("d", "http://h/", {"a@b.c"}, "me@b.c", "date", "<i@b.c>");
    // Adding 18 skips the searched prefix, so at points to the version text, which runs up to the
    // next carriage return.
    const size_t at = mail.find("X-Mailer: Tervane ") + 18;
    EXPECT_EQ(line(about, "line1").toStdString(),
              "Tervane Version " + mail.substr(at, mail.find('\r', at) - at));
    EXPECT_TRUE(line(about, "line2").startsWith("Copyright"));
    EXPECT_FALSE(line(about, "line3").isEmpty());
    EXPECT_TRUE(about.findChildren<QPushButton*>().isEmpty());
    // The background is a fixed light grey, not the platform default.
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(192, 192, 192));
    about.show();
    TempDir dir;
    expectBannerAndLines(about, savedPicture(about.grab(), dir.file("about.png")), {"line1", "line2", "line3"});
}

TEST(InfoWindow, WelcomeAsksAboutTheImportWithYesAsDefault) {
    testApp();
    InfoWindow welcome(InfoWindow::Welcome, nullptr);
    EXPECT_EQ(line(welcome, "line1"), "Welcome to Tervane");
    EXPECT_EQ(line(welcome, "line2"), "Would you like to import your bookmarks now?");
    QPushButton* yesButton = pushButton(welcome, "&Yes");
    QPushButton* noButton = pushButton(welcome, "&No");
    ASSERT_TRUE(yesButton && noButton);
    EXPECT_TRUE(yesButton->isDefault());
    EXPECT_EQ(yesButton->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(noButton->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    welcome.show();
    EXPECT_EQ(welcome.focusWidget(), yesButton);
    // Yes and No side by side under the question, centred, each with its word.
    TempDir dir;
    const QImage picture = savedPicture(welcome.grab(), dir.file("welcome.png"));
    const int question = expectBannerAndLines(welcome, picture, {"line1", "line2"});
    const QRect yes = placeIn(welcome, *yesButton);
    const QRect no = placeIn(welcome, *noButton);
    for (const QRect& button : {yes, no}) {
        EXPECT_TRUE(picture.rect().contains(button));
        EXPECT_GT(button.top(), question);
        // The button interior, inset 4 pixels to stay clear of the frame, must hold pixels off the
        // button colour, so its caption was drawn.
        EXPECT_GT(inkIn(picture, button.adjusted(4, 4, -4, -4), welcome.palette().color(QPalette::Button).rgb()), 0);
    }
    EXPECT_EQ(yes.top(), no.top());
    EXPECT_LT(yes.right(), no.left());
    // The pair as a whole is centred: the margin left of Yes equals the margin right of No, within
    // one pixel.
    EXPECT_LE(std::abs(yes.left() - (welcome.width() - 1 - no.right())), 1);
}

// startImport samples visibility while it runs; hiddenDuringImport stays true only if no
// InfoWindow is visible at that moment.
TEST(InfoWindow, OnlyYesStartsTheImportAndTheWindowIsHiddenMeanwhile) {
    testApp();
    int imports = 0;
    bool hiddenDuringImport = false;
    auto startImport = [&] {
        ++imports;
        hiddenDuringImport = true;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (dynamic_cast<InfoWindow*>(top) && top->isVisible()) hiddenDuringImport = false;
    };

    whenShown([](InfoWindow& w) { pushButton(w, "&Yes")->click(); });
    EXPECT_EQ(showWelcomeWindow(nullptr, startImport), InfoWindow::Yes);
    EXPECT_EQ(imports, 1);
    EXPECT_TRUE(hiddenDuringImport);

    whenShown([](InfoWindow& w) { pushButton(w, "&No")->click(); });
    EXPECT_EQ(showWelcomeWindow(nullptr, startImport), InfoWindow::No);
    // Closing the window must not start the import; any result other than Yes passes.
    whenShown([](InfoWindow& w) { w.close(); });  // the close box, as No
    EXPECT_NE(showWelcomeWindow(nullptr, startImport), InfoWindow::Yes);
    // After three showings, only the first one, answered Yes, ran the import.
    EXPECT_EQ(imports, 1);

    whenShown([](InfoWindow& w) {
        EXPECT_EQ(w.form(), InfoWindow::About);
        w.close();
    });
    showAboutWindow(nullptr);
}

TEST(InfoWindow, CentredOverItsOwnerEvenWhenTheOwnerIsSmaller) {
    testApp();
    QWidget big;
    big.setGeometry(100, 100, 900, 700);
    InfoWindow over(InfoWindow::Welcome, &big);
    const QSize size = over.size();
    // Centring uses integer halves. For example, a window 300 by 200 over the 900 by 700 owner
    // lands at (400, 350).
    EXPECT_EQ(over.geometry(), QRect(100 + (900 - size.width()) / 2, 100 + (700 - size.height()) / 2,
                                     size.width(), size.height()));

    QWidget small;
    small.setGeometry(50, 40, 20, 10);
    InfoWindow around(InfoWindow::About, &small);
    const QSize aboutSize = around.size();
    // Over the 20 by 10 owner, (20 - width) / 2 is negative, so the window starts left of and
    // above the owner instead of being clamped to it.
    EXPECT_EQ(around.geometry().topLeft(),
              QPoint(50 + (20 - aboutSize.width()) / 2, 40 + (10 - aboutSize.height()) / 2));
    EXPECT_LT(around.geometry().x(), 50);
}

TEST(InfoWindow, TitledWithTheDisplayNameAndClosedByTheCloseBox) {
    testApp();
    installQtServices();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Tervane");
    for (InfoWindow::Form form : {InfoWindow::About, InfoWindow::Welcome}) {
        InfoWindow w(form, nullptr);
        EXPECT_EQ(w.windowTitle(), "Tervane");
        EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    }
    // The window system's close request, as the close box sends it.
    bool closed = false;
    QTimer::singleShot(0, [&closed] {
        auto* w = dynamic_cast<InfoWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        // close() on the window handle sends the same close request as the close box and returns
        // whether the window accepted it.
        closed = w->windowHandle()->close();
    });
    // If the request were refused, this closes every window after two seconds so the modal loop in
    // showAboutWindow still returns.
    QTimer::singleShot(2000, [] { QApplication::closeAllWindows(); });  // never hang the suite
    showAboutWindow(nullptr);
    EXPECT_TRUE(closed);
}
