#include "UiTestSupport.h"

#include "ui/forms/Form.h"
#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"
#include "ui/forms/Waits.h"

#include <QTimer>

namespace lokmar {

// Two small forms, one owning an entry of FormState, that log their handlers.
class TestFormStartup : public Form {
    Q_OBJECT
public:
    TestFormStartup() : Form(FormStateIndex::FormScreenSizeSelection) {}
    static inline QStringList log;

protected:
    void Form_QueryUnload(bool&) override { log << QStringLiteral("query startup"); }
    void Form_Unload() override { log << QStringLiteral("unload startup"); }
};

class TestFormHidden : public Form {
    Q_OBJECT
public:
    TestFormHidden() = default;
};

namespace {

class FormLifecycle : public ::testing::Test {
protected:
    void SetUp() override { TestFormStartup::log.clear(); }
    void TearDown() override {
        UnloadOtherForms(QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(FormLifecycle, DefaultInstanceIsCreatedOnFirstUseAndAfreshAfterUnload) {
    EXPECT_EQ(Forms::IfLoaded<TestFormStartup>(), nullptr);
    auto* first = &Forms::Default<TestFormStartup>();
    EXPECT_EQ(&Forms::Default<TestFormStartup>(), first);
    EXPECT_EQ(FormState()(FormStateIndex::FormScreenSizeSelection), FormLoaded);
    EXPECT_TRUE(Forms::collection().loadedNames().contains(QStringLiteral("TestFormStartup")));

    Forms::Unload<TestFormStartup>();
    EXPECT_EQ(TestFormStartup::log,
              (QStringList{QStringLiteral("query startup"), QStringLiteral("unload startup")}));
    EXPECT_EQ(FormState()(FormStateIndex::FormScreenSizeSelection), FormUnloaded);
    EXPECT_EQ(Forms::IfLoaded<TestFormStartup>(), nullptr);

    QPointer<TestFormStartup> old = first;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "an unloaded form is freed";
    Forms::Default<TestFormStartup>();
    EXPECT_EQ(FormState()(FormStateIndex::FormScreenSizeSelection), FormLoaded);
}

TEST_F(FormLifecycle, ClosingByTheWindowSystemUnloadsTheForm) {
    auto& form = Forms::Default<TestFormStartup>();
    form.show();
    form.close();
    EXPECT_EQ(Forms::IfLoaded<TestFormStartup>(), nullptr);
    EXPECT_EQ(TestFormStartup::log.size(), 2);
}

TEST_F(FormLifecycle, UnloadOtherFormsKeepsTheNamedFormOnly) {
    Forms::Default<TestFormStartup>();
    Forms::Default<TestFormHidden>();
    UnloadOtherForms(QStringLiteral("TestFormHidden"));
    EXPECT_EQ(Forms::collection().loadedNames(), QStringList{QStringLiteral("TestFormHidden")});
    UnloadOtherForms(QStringLiteral("testformhidden")); // names are compared with case
    EXPECT_EQ(Forms::collection().count(), 0);
}

TEST_F(FormLifecycle, LastVisibleWindowClosingDoesNotEndTheProgramButUnloadingAllFormsDoes) {
    Forms::Default<TestFormHidden>(); // loaded, never shown, like the manager's main window
    Forms::Default<TestFormStartup>().show();
    int ticks = 0;
    int ticksAfterWindowClosed = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 3) {
            Forms::Unload<TestFormStartup>(); // the last visible window goes
        } else if (ticks > 3) {
            ++ticksAfterWindowClosed;
            if (ticksAfterWindowClosed == 3) {
                UnloadOtherForms(QString());
            }
        }
    });
    timer.start();
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); }); // safety net only
    const int result = QCoreApplication::exec();
    EXPECT_EQ(result, 0) << "the loop ended because every form was unloaded";
    EXPECT_EQ(ticksAfterWindowClosed, 3);
    EXPECT_EQ(Forms::collection().count(), 0);
}

} // namespace
} // namespace lokmar

#include "FormLifecycle_test.moc"
