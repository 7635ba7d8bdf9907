#include <gtest/gtest.h>

#include <memory>

#include "app/command_services.h"
#include "app/command_wiring.h"
#include "app/main_window_handler.h"
#include "app/vigil_tasks.h"
#include "core/settings_records.h"
#include "core/vigil_list.h"
#include "core/vigil_store.h"
#include "core/web_vigil.h"
#include "dialogs/dialog_help.h"
#include "dialogs/settings_dialog.h"
#include "import/import_window.h"
#include "support/dialog_driver.h"
#include "support/qt_test_app.h"
#include "support/scratch_dir.h"

// Every command, start-up hook and Help button reaches its work once the
// program is wired: an empty slot would leave a menu item greyed for good.
TEST(CommandWiring, EverySlotIsFilled) {
    testApp();
    installCommandServices();
    const CommandServices& s = commandServices();
    EXPECT_TRUE(s.newWebVigil && s.newFtpVigil && s.newGopherVigil);
    EXPECT_TRUE(s.editVigil && s.deleteVigils && s.pasteUrl);
    EXPECT_TRUE(s.resetVigils && s.startWatching && s.stopWatching);
    EXPECT_TRUE(s.resetAll && s.stopWatchingAll && s.startWatchingAll && s.resetConnection);
    EXPECT_TRUE(s.viewVigil && s.openUrlInBrowser);
    EXPECT_TRUE(s.openImport && s.openProgramSettings && s.openFtpDetails && s.openAbout);
    EXPECT_TRUE(editDialogs().web && editDialogs().ftp && editDialogs().gopher);
    EXPECT_TRUE(startupHooks().enableCommands && startupHooks().welcome);
    EXPECT_TRUE(static_cast<bool>(dialogHelpHandler()));
    EXPECT_TRUE(static_cast<bool>(importServices().showHelp));
    EXPECT_TRUE(static_cast<bool>(importServices().vigilAdded));
}

// The Edit dialog the window opens writes typed text as the list it edits was read:
// in a list from an 8-bit code page, in that code page.
TEST(CommandWiring, EditDialogsWriteAsTheListWasRead) {
    testApp();
    installCommandServices();
    ScratchDir dir;
    ScratchDir::write("vigil.dat", "1\n|http|Caf\xe9|0|w.example|80|/|0|0|0|1|-1|0|0|9||\n");
    VigilStore::load("vigil.dat", vigilList());
    const auto web = std::dynamic_pointer_cast<WebVigil>(vigilList().at(0));
    ASSERT_TRUE(web);
    ModalAnswerer<VigilSettingsDialog> answer([](VigilSettingsDialog& dialog) {
        type(dialog, "description", "Cr\xc3\xa8me");
        click(dialog, "ok");
    });
    WebSettingsRecord record;
    EXPECT_EQ(editDialogs().web(*web, record), EditDialogs::Ok);
    EXPECT_EQ(answer.count(), 1);
    EXPECT_EQ(record.description, "Cr\xe8me");
}
