#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace lokmar {

// The file dialog of the configuration file's Export and Import; a test puts its own in place.
class ConfigFileChooser {
public:
    virtual ~ConfigFileChooser() = default;
    // The path to save to, starting in folder with the proposed name; nothing when cancelled.
    virtual std::optional<std::string> saveFileName(QWidget* owner, const QString& folder,
                                                    const QString& proposedName) = 0;
    // The file to read, starting in folder; nothing when cancelled.
    virtual std::optional<std::string> openFileName(QWidget* owner, const QString& folder) = 0;
};

// Makes the program's chooser: the desktop's file dialog unless a test replaced it.
std::function<std::unique_ptr<ConfigFileChooser>()>& ConfigFileChooserFactory();

} // namespace lokmar
