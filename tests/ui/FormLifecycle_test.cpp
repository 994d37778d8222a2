/*
 * Drives default form instances through their whole life: created on first use, unloaded by call,
 * by window close or in bulk, then freed by a deferred delete. The small forms write their
 * handlers into a static log, which the fixture clears before each test. After each test it
 * unloads what is left, so that the collection's count starts from zero. One test runs a real
 * event loop to show that its end depends on loaded forms, not on visible windows.
 */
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
    // The index ties this form to one FormState entry, which the tests read as FormLoaded after
    // creation and FormUnloaded after unloading.
    TestFormStartup() : Form(FormStateIndex::FormScreenSizeSelection) {}
    // Static, so it can still be read after the form that wrote to it has been unloaded and
    // deleted.
    static inline QStringList log;

protected:
    // The flag is left as it arrives, and the unload then goes on to Form_Unload.
    void Form_QueryUnload(bool&) override { log << QStringLiteral("query startup"); }
    void Form_Unload() override { log << QStringLiteral("unload startup"); }
};

class TestFormHidden : public Form {
    Q_OBJECT
public:
    TestFormHidden() = default;
};

// A hundred distinct default forms, and one form whose constructor loads them all, so that the
// collection grows (and reorganises its storage) while that form is being created.
#define LOKMAR_LEAF_FORM(n)                                                                        \
    class LeafForm##n : public Form {                                                              \
        Q_OBJECT                                                                                   \
    };
// clang-format off (the formatter's layout of this list changes at every pass)
#define LOKMAR_TEN_LEAF_FORMS(d)                                                                   \
    LOKMAR_LEAF_FORM(d##0)                                                                         \
    LOKMAR_LEAF_FORM(d##1)                                                                         \
    LOKMAR_LEAF_FORM(d##2)                                                                         \
    LOKMAR_LEAF_FORM(d##3)                                                                         \
    LOKMAR_LEAF_FORM(d##4)                                                                         \
    LOKMAR_LEAF_FORM(d##5)                                                                         \
    LOKMAR_LEAF_FORM(d##6)                                                                         \
    LOKMAR_LEAF_FORM(d##7)                                                                         \
    LOKMAR_LEAF_FORM(d##8)                                                                         \
    LOKMAR_LEAF_FORM(d##9)
// clang-format on
#define LOKMAR_TEN_LEAF_NAMES(d)                                                                   \
    LeafForm##d##0, LeafForm##d##1, LeafForm##d##2, LeafForm##d##3, LeafForm##d##4,                \
        LeafForm##d##5, LeafForm##d##6, LeafForm##d##7, LeafForm##d##8, LeafForm##d##9

// The argument is pasted in front of each digit, so 0 defines LeafForm00 to LeafForm09 and 9
// defines LeafForm90 to LeafForm99. Separate classes are needed because a default instance belongs
// to a type.
LOKMAR_TEN_LEAF_FORMS(0)
LOKMAR_TEN_LEAF_FORMS(1)
LOKMAR_TEN_LEAF_FORMS(2)
LOKMAR_TEN_LEAF_FORMS(3)
LOKMAR_TEN_LEAF_FORMS(4)
LOKMAR_TEN_LEAF_FORMS(5)
LOKMAR_TEN_LEAF_FORMS(6)
LOKMAR_TEN_LEAF_FORMS(7)
LOKMAR_TEN_LEAF_FORMS(8)
LOKMAR_TEN_LEAF_FORMS(9)

template <class... Leaves> void loadDefaultForms() {
    (Forms::Default<Leaves>(), ...);
}

class FormLoadingOthers : public Form {
    Q_OBJECT
public:
    // Must agree with the names listed in the constructor, ten groups of ten, because a test
    // compares the collection's count with it.
    static constexpr int LeafCount = 100;
    FormLoadingOthers() {
        // The comma fold loads the forms from left to right, LeafForm00 first. All of this happens
        // while the Default call that is creating this form has not yet returned.
        loadDefaultForms<LOKMAR_TEN_LEAF_NAMES(0), LOKMAR_TEN_LEAF_NAMES(1),
                         LOKMAR_TEN_LEAF_NAMES(2), LOKMAR_TEN_LEAF_NAMES(3),
                         LOKMAR_TEN_LEAF_NAMES(4), LOKMAR_TEN_LEAF_NAMES(5),
                         LOKMAR_TEN_LEAF_NAMES(6), LOKMAR_TEN_LEAF_NAMES(7),
                         LOKMAR_TEN_LEAF_NAMES(8), LOKMAR_TEN_LEAF_NAMES(9)>();
    }
};

namespace {

// Gives each test an empty log and leaves no loaded or half-deleted form behind for the next one.
class FormLifecycle : public ::testing::Test {
protected:
    void SetUp() override { TestFormStartup::log.clear(); }
    void TearDown() override {
        // An empty name matches no form, so none is kept.
        UnloadOtherForms(QString());
        // Deferred deletes wait for an event loop, and most tests here run none, so they are
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(FormLifecycle, DefaultInstanceIsCreatedOnFirstUseAndAfreshAfterUnload) {
    EXPECT_EQ(Forms::IfLoaded<TestFormStartup>(), nullptr);
    auto* first = &Forms::Default<TestFormStartup>();
    // Comparing addresses shows that the second call returns the same object rather than an equal
    // one.
    EXPECT_EQ(&Forms::Default<TestFormStartup>(), first);
    EXPECT_EQ(FormState()(FormStateIndex::FormScreenSizeSelection), FormLoaded);
    EXPECT_TRUE(Forms::collection().loadedNames().contains(QStringLiteral("TestFormStartup")));

    Forms::Unload<TestFormStartup>();
    // The list comparison also fixes the order: the query handler runs before the unload handler.
    EXPECT_EQ(TestFormStartup::log,
              (QStringList{QStringLiteral("query startup"), QStringLiteral("unload startup")}));
    EXPECT_EQ(FormState()(FormStateIndex::FormScreenSizeSelection), FormUnloaded);
    EXPECT_EQ(Forms::IfLoaded<TestFormStartup>(), nullptr);

    // The form is unloaded here but its deferred delete is still pending, so the pointer is valid
    // to hand over. QPointer becomes null once the object is destroyed, which makes the deletion
    // visible.
    QPointer<TestFormStartup> old = first;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "an unloaded form is freed";
    // With the old instance gone from the collection, this creates a new one, and the FormState
    // entry goes back to FormLoaded.
    Forms::Default<TestFormStartup>();
    EXPECT_EQ(FormState()(FormStateIndex::FormScreenSizeSelection), FormLoaded);
}

TEST_F(FormLifecycle, DefaultFormWhoseConstructorLoadsManyOthersStaysTheDefault) {
    auto* outer = &Forms::Default<FormLoadingOthers>();
    // The entry for the outer form has to survive the growth caused by a hundred insertions during
    // its own construction.
    EXPECT_EQ(Forms::IfLoaded<FormLoadingOthers>(), outer);
    EXPECT_EQ(&Forms::Default<FormLoadingOthers>(), outer) << "no second instance";
    EXPECT_NE(Forms::IfLoaded<LeafForm00>(), nullptr);
    EXPECT_NE(Forms::IfLoaded<LeafForm99>(), nullptr);
    // 100 leaves and the outer form make 101. A second outer instance or a lost leaf would change
    // the sum.
    EXPECT_EQ(Forms::collection().count(), FormLoadingOthers::LeafCount + 1);
}

TEST_F(FormLifecycle, ClosingByTheWindowSystemUnloadsTheForm) {
    auto& form = Forms::Default<TestFormStartup>();
    form.show();
    form.close();
    EXPECT_EQ(Forms::IfLoaded<TestFormStartup>(), nullptr);
    // One query entry and one unload entry: closing the window runs the same two handlers as
    // Forms::Unload, each once.
    EXPECT_EQ(TestFormStartup::log.size(), 2);
}

TEST_F(FormLifecycle, UnloadOtherFormsKeepsTheNamedFormOnly) {
    Forms::Default<TestFormStartup>();
    Forms::Default<TestFormHidden>();
    UnloadOtherForms(QStringLiteral("TestFormHidden"));
    EXPECT_EQ(Forms::collection().loadedNames(), QStringList{QStringLiteral("TestFormHidden")});
    // The lower-case name therefore matches nothing, and the form kept by the previous call is
    // unloaded as well.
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
        // Ticks 1 and 2 do nothing, tick 3 unloads the visible form, and ticks 4, 5 and 6 raise
        // the second counter to 1, 2 and 3. At 3 the hidden form is unloaded too, which ends the
        // loop.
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
    // The normal course takes about 60 ms. Should the loop not end by itself, the code 99 makes
    // the comparison with 0 fail instead of leaving the test hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); }); // safety net only
    const int result = QCoreApplication::exec();
    EXPECT_EQ(result, 0) << "the loop ended because every form was unloaded";
    // Three ticks after the window went show that the loop kept running while a hidden form was
    // still loaded.
    EXPECT_EQ(ticksAfterWindowClosed, 3);
    EXPECT_EQ(Forms::collection().count(), 0);
}

} // namespace
} // namespace lokmar

#include "FormLifecycle_test.moc"
