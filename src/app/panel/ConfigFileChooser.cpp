#include "app/panel/ConfigFileChooser.h"

#include <QFile>
#include <QFileDialog>

namespace lokmar {

namespace {

const QString kFilter = QStringLiteral("Configuration Files (*.txt);;All files (*)");

std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

class DialogFileChooser final : public ConfigFileChooser {
public:
    std::optional<std::string> saveFileName(QWidget* owner, const QString& folder,
                                            const QString& proposedName) override {
        return Chosen(QFileDialog::getSaveFileName(
            owner, QString(), folder + QLatin1Char('/') + proposedName, kFilter));
    }
    std::optional<std::string> openFileName(QWidget* owner, const QString& folder) override {
        return Chosen(QFileDialog::getOpenFileName(owner, QString(), folder, kFilter));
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
