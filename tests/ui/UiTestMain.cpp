// One QApplication for the whole test program, created before the first test runs.

#include "UiTestSupport.h"

#include "core/AppSettings.h"
#include "ui/forms/Forms.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Toolkit.h"

#include <memory>

namespace lokmar::test {

// The fresh AppSettings goes in first, so whatever an earlier test changed is gone before the two
// flags are set on top.
void resetToolkitSettings() {
    appSettings() = AppSettings{};
    appSettings().FormTitleMovable = 1;
    appSettings().optLiteModeNoDB = 1;
    appPaths() = AppPathsFor(LOKMAR_PROGRAM_DIR);
}

namespace {

class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps using argc and argv for as long as it lives, so they are static and
        // not locals of SetUp.
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        PrepareApplicationForForms();
        resetToolkitSettings();
    }
    void TearDown() override {
        Forms::collection().UnloadOtherForms(QString());
        // No event loop runs here, so the deferred deletions are delivered by hand, before app_
        // goes: widgets must not outlive the QApplication.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app_.reset();
    }

private:
    std::unique_ptr<QApplication> app_;
};

// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
} // namespace lokmar::test
