// A desktop without a browser: the notice the user reads is one line with the address to open,
// what xdg-open said goes to the log, and a failure while the notice stands adds no second box.
#include "QtTestApp.h"
#include "app/shell/BrowserOpen.h"
#include "core/ErrorTrap.h"
#include "support/TempFolder.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lokmar {
namespace {

// xdg-open as it ends on a desktop without a browser: many lines of its own, exit status 3.
constexpr const char* kNoBrowserOpener = "#!/bin/sh\n"
                                         "for n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do\n"
                                         "  echo \"xdg-open: tried method $n\" >&2\n"
                                         "done\n"
                                         "echo 'xdg-open: no method available for opening '$1 >&2\n"
                                         "exit 3\n";

class BrowserOpen : public ::testing::Test {
protected:
    void SetUp() override {
        test::QtApp();
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        const std::string opener = folder.file("xdg-open");
        test::WriteFile(opener, kNoBrowserOpener);
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        ::setenv("PATH", (folder.path().string() + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        for (QMessageBox* box : Notices())
            box->close();
        QCoreApplication::processEvents();
    }

    static std::vector<QMessageBox*> Notices() {
        std::vector<QMessageBox*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->objectName() == QLatin1String("BrowserNotice") && box->isVisible())
                found.push_back(box);
        }
        return found;
    }

    // Runs the event loop until the log holds count entries (generous bound: xdg-open is a
    // process of its own on a loaded machine).
    void WaitForLogged(std::size_t count) const {
        QElapsedTimer clock;
        clock.start();
        while (logged.size() < count && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }

    test::TempFolder folder;
    std::vector<std::string> logged;
    TrapsCollected collected{
        [this](std::string_view, std::string_view tag, std::string_view message) {
            logged.push_back(std::string(tag) + ": " + std::string(message));
        }};
    std::string savedPath_;
};

TEST_F(BrowserOpen, NoBrowserIsToldInOneLineAndXdgOpenWordsGoToTheLog) {
    const std::string address = "http://127.0.0.1:8080/index.php?Menu=Login&action=Logout";
    ASSERT_TRUE(OpenBrowserOrTell(address));
    WaitForLogged(1);

    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("OpenBrowserError: no browser could open " + address, 0), 0u)
        << logged[0];
    EXPECT_NE(logged[0].find("xdg-open: tried method 15"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("no method available"), std::string::npos) << logged[0];

    const std::vector<QMessageBox*> notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    const std::string shown = notices[0]->text().toStdString();
    EXPECT_EQ(shown, "No browser could be opened: open " + address + " in a browser yourself.");
    EXPECT_EQ(shown.find('\n'), std::string::npos);

    // The tray's "Open" again while the notice stands: logged again, still one box.
    ASSERT_TRUE(OpenBrowserOrTell(address));
    WaitForLogged(2);
    EXPECT_EQ(logged.size(), 2u);
    EXPECT_EQ(Notices().size(), 1u);
}

} // namespace
} // namespace lokmar
