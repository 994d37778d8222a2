/*
 * Clicks the nine buttons of Form1 one after another and checks after each click whether the
 * default instance is still loaded.
 */
#include "UiTestSupport.h"

#include "ui/forms/Form1.h"
#include "ui/forms/Forms.h"
#include "ui/toolkit/UCtrlQVXButton.h"

#include <QLabel>

namespace lokmar {
namespace {

void clickButton(Form1& form, int number) {
    auto* caption = form.button(number)->findChild<QLabel*>(QStringLiteral("labQVXCaption"));
    test::sendMouse(caption, QEvent::MouseButtonPress, Qt::LeftButton, {3, 3});
    test::sendMouse(caption, QEvent::MouseButtonRelease, Qt::LeftButton, {3, 3});
}

TEST(DesignPanel, OnlyButtonsTwoAndSevenUnloadThePanel) {
    test::resetToolkitSettings();
    for (int number = 1; number <= 9; ++number) {
        // Fetched in each round, since a click that unloads the form ends the life of the earlier
        // reference.
        auto& form = Forms::Default<Form1>();
        form.show();
        clickButton(form, number);
        const bool unloaded = Forms::IfLoaded<Form1>() == nullptr;
        EXPECT_EQ(unloaded, number == 2 || number == 7) << "button " << number;
    }
    // Button 9 leaves the form loaded, so it is unloaded and freed here.
    Forms::Unload<Form1>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace lokmar
