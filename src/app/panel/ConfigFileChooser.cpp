#include "app/panel/ConfigFileChooser.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace lokmar {

namespace {

const QString kFilter = QStringLiteral("Configuration Files (*.txt);;All files (*)");

std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

// Widens the dialog until its detail view shows every column whole, within the screen.
void WidenToColumns(QFileDialog& dialog, const QTreeView& view) {
    const int missing = view.header()->length() - view.viewport()->width();
    if (missing <= 0)
        return;
    const QScreen* screen = dialog.screen();
    const int widest = screen ? screen->availableGeometry().width() : dialog.width() + missing;
    dialog.resize(std::min(dialog.width() + missing, widest), dialog.height());
}

// Qt's own dialog in its detail view. It starts its columns at widths guessed from sample
// texts, which cut off longer names, sizes, types and dates; here every column takes the width
// of its header and of the longest entry shown, and the dialog grows to show them all.
std::unique_ptr<QFileDialog> ConfigFileDialog(QWidget* owner, const QString& folder,
                                              QFileDialog::AcceptMode mode) {
    auto dialog = std::make_unique<QFileDialog>(owner, QString(), folder, kFilter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
    dialog->setViewMode(QFileDialog::Detail);
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr)
        return dialog;
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->header()->setStretchLastSection(false);
    // The entries arrive from a background scan and the columns follow them; the dialog follows
    // the columns once its own layout has caught up, and once when it first shows.
    QFileDialog* shown = dialog.get();
    const auto widenSoon = [shown, view] {
        QMetaObject::invokeMethod(
            shown, [shown, view] { WidenToColumns(*shown, *view); }, Qt::QueuedConnection);
    };
    QObject::connect(view->header(), &QHeaderView::sectionResized, shown, widenSoon);
    widenSoon();
    return dialog;
}

std::optional<std::string> Run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return Chosen(dialog.selectedFiles().constFirst());
}

class DialogFileChooser final : public ConfigFileChooser {
public:
    std::optional<std::string> saveFileName(QWidget* owner, const QString& folder,
                                            const QString& proposedName) override {
        const auto dialog = ConfigFileDialog(owner, folder, QFileDialog::AcceptSave);
        dialog->selectFile(proposedName);
        return Run(*dialog);
    }
    std::optional<std::string> openFileName(QWidget* owner, const QString& folder) override {
        const auto dialog = ConfigFileDialog(owner, folder, QFileDialog::AcceptOpen);
        return Run(*dialog);
    }
};

} // namespace

std::function<std::unique_ptr<ConfigFileChooser>()>& ConfigFileChooserFactory() {
    static std::function<std::unique_ptr<ConfigFileChooser>()> factory = [] {
        return std::make_unique<DialogFileChooser>();
    };
    return factory;
}

} // namespace lokmar
