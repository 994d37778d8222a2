#include "QtTestApp.h"
#include "TempProgramFolder.h"
#include "app/panel/ConfigFileChooser.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lokmar {
namespace {

constexpr int kDeadlineMs = 30000;

QFileDialog* ShownFileDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// What of the detail view does not show whole: a column narrower than its header text or than
// its widest entry shown, and columns that run past the view's right edge.
std::vector<std::string> CutColumns(const QTreeView& view) {
    std::vector<std::string> cut;
    const QHeaderView& header = *view.header();
    for (int column = 0; column < header.count(); ++column) {
        if (header.isSectionHidden(column))
            continue;
        const int needed =
            std::max(static_cast<const QAbstractItemView&>(view).sizeHintForColumn(column),
                     header.sectionSizeHint(column));
        if (header.sectionSize(column) < needed)
            cut.push_back(
                view.model()->headerData(column, Qt::Horizontal).toString().toStdString() + ": " +
                std::to_string(header.sectionSize(column)) + " < " + std::to_string(needed));
    }
    if (header.length() > view.viewport()->width())
        cut.push_back("columns " + std::to_string(header.length()) + " wide in a view of " +
                      std::to_string(view.viewport()->width()));
    return cut;
}

// The dialog's OK, as a click on it would run it.
void Accept(QFileDialog& dialog) {
    static_cast<QDialog&>(dialog).accept();
}

struct Seen {
    bool dialogShown = false;
    int entries = -1;
    std::vector<std::string> cut{"never looked"};
    std::optional<std::string> chosen;
};

class ConfigFileChooserTest : public ::testing::Test {
protected:
    test::QtAppFirst app_;
    test::TempProgramFolder folder;
    const std::string longName = "LMID-0000000007A rack door west, row 12, before the upgrade.txt";

    void SetUp() override {
        std::filesystem::create_directories(folder / "archive of earlier exports");
        test::WriteFile(folder / longName, "[Lokmar]\r\nzone=Zone1\r\n");
        // A size that needs more than the dialog's sample "128.88 GB" leaves for it.
        test::WriteFile(folder / "all handles.txt", std::string(1234567, 'x'));
    }

    // Runs choose while the dialog it opens is watched: once every entry of the folder is
    // listed and nothing is cut (or the deadline passed), what it shows is kept and finish
    // ends the dialog.
    Seen Watch(const std::function<std::optional<std::string>()>& choose, int entries,
               const std::function<void(QFileDialog&)>& finish) {
        Seen seen;
        QElapsedTimer clock;
        clock.start();
        bool finished = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QFileDialog* dialog = ShownFileDialog();
            if (dialog == nullptr)
                return;
            seen.dialogShown = true;
            if (finished) {
                // finish did not end the dialog: end it so the test reports instead of hanging.
                if (clock.elapsed() > 2 * kDeadlineMs) {
                    ADD_FAILURE() << "the dialog stayed open after its last step";
                    dialog->reject();
                }
                return;
            }
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            if (view != nullptr && view->isVisible()) {
                seen.entries = view->model()->rowCount(view->rootIndex());
                seen.cut = CutColumns(*view);
            } else {
                seen.cut = {"no detail view"};
            }
            if ((seen.entries == entries && seen.cut.empty()) || clock.elapsed() > kDeadlineMs) {
                finished = true;
                finish(*dialog);
            }
        });
        poll.start(20);
        seen.chosen = choose();
        return seen;
    }
};

TEST_F(ConfigFileChooserTest, SaveDialogShowsEveryColumnWholeAndSavesUnderTheProposedName) {
    const QString where = QString::fromStdString(folder.path().string());
    const Seen seen = Watch(
        [&] {
            return ConfigFileChooserFactory()()->saveFileName(nullptr, where,
                                                              QStringLiteral("LMID-1.txt"));
        },
        3, [](QFileDialog& dialog) { Accept(dialog); });
    ASSERT_TRUE(seen.dialogShown);
    EXPECT_EQ(seen.entries, 3);
    EXPECT_EQ(seen.cut, std::vector<std::string>{});
    EXPECT_EQ(seen.chosen, folder.file("LMID-1.txt"));
}

TEST_F(ConfigFileChooserTest, OpenDialogShowsEveryColumnWholeAndOpensTheChosenFile) {
    const QString where = QString::fromStdString(folder.path().string());
    const Seen seen =
        Watch([&] { return ConfigFileChooserFactory()()->openFileName(nullptr, where); }, 3,
              [&](QFileDialog& dialog) {
                  // Typed into the name box, as a user picks a file by name.
                  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  ASSERT_NE(name, nullptr);
                  name->setText(QString::fromStdString(longName));
                  Accept(dialog);
              });
    ASSERT_TRUE(seen.dialogShown);
    EXPECT_EQ(seen.entries, 3);
    EXPECT_EQ(seen.cut, std::vector<std::string>{});
    EXPECT_EQ(seen.chosen, folder.file(longName));
}

TEST_F(ConfigFileChooserTest, CancelChoosesNothing) {
    const QString where = QString::fromStdString(folder.path().string());
    const Seen seen =
        Watch([&] { return ConfigFileChooserFactory()()->openFileName(nullptr, where); }, 3,
              [](QFileDialog& dialog) { dialog.reject(); });
    ASSERT_TRUE(seen.dialogShown);
    EXPECT_EQ(seen.chosen, std::nullopt);
}

} // namespace
} // namespace lokmar
