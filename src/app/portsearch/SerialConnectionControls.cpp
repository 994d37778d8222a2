/*
 * Creates the widgets of the serial connection area and gives the port search plain access to them
 * through strings and indexes. One half of the methods works on the port box, the other on a
 * traffic list that the caller passes in. In that list row 0 is the newest line: lines enter at
 * the top and are dropped from the bottom. The widgets are children of the frames given to the
 * constructor, so Qt deletes them along with those frames.
 */
#include "app/portsearch/SerialConnectionControls.h"

#include "app/widgets/ControlNames.h"
#include "app/widgets/PictureButtonFactory.h"
#include "core/AppSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

namespace lokmar {

namespace {

// Position and size are given in twips and scaled by the screen settings, separately for each
// axis: at 15 twips per pixel, a width of 975 comes to 65 pixels. The object name is set to the
// given control name.
template <class W>
W* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    const AppSettings& settings = appSettings();
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(TwipsToPixels(left, settings.Screen_TwipsPerPixelX),
                        TwipsToPixels(top, settings.Screen_TwipsPerPixelY),
                        TwipsToPixels(width, settings.Screen_TwipsPerPixelX),
                        TwipsToPixels(height, settings.Screen_TwipsPerPixelY));
    return widget;
}

// The scan disables the button for good, so its caption must stay readable on the link's
// colours when disabled: the style's grey would vanish on them.
QString backColorStyle(std::uint32_t bgr) {
    // The lowest byte is red and the third is blue, the reverse of the usual RRGGBB order:
    // 0x0000FF gives QColor(255, 0, 0), which name() writes as "#ff0000".
    const QColor color(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return QStringLiteral("QPushButton { background-color: %1; } "
                          "QPushButton:disabled { color: #404040; }")
        .arg(color.name());
}

} // namespace

SerialConnectionControls::SerialConnectionControls(QWidget* serialFrame, QWidget* heartbeatFrame,
                                                   QWidget* testButtonParent,
                                                   QListWidget* trafficList)
    : QObject(serialFrame), List1_(trafficList) {
    setObjectName(QStringLiteral("SerialConnectionControls"));
    cmbCOMPort = Make<QComboBox>(serialFrame, "cmbCOMPort", 120, 240, 975, 315);
    // Must come before setEditText, which has no effect on a box that is not editable.
    cmbCOMPort->setEditable(true);
    cmbCOMPort->setEditText(QStringLiteral("COMPort"));
    txtCOMSettings = Make<QLineEdit>(serialFrame, "txtCOMSettings", 1200, 240, 1095, 315);
    txtCOMSettings->setText(QStringLiteral("9600,n,8,1"));
    cmdConnectSck = Make<QPushButton>(serialFrame, "cmdConnectSck", 120, 660, 1455, 375);
    cmdConnectSck->setText(QStringLiteral("Connect"));
    // Styles cmdConnectSck, so the button has to exist by now.
    setConnectButtonBackColor(kConnectButtonLinkClosed);

    Label39 = Make<QLabel>(heartbeatFrame, "Label39", 120, 240, 1800, 255);
    Label39->setText(QStringLiteral("Auto send Loop cmd:"));
    Check1 = Make<QCheckBox>(heartbeatFrame, "Check1", 1980, 240, 1095, 255);
    Check1->setText(QStringLiteral("Enable"));

    butTestCOM = MakePictureButton(testButtonParent, QStringLiteral("butTestCOM"),
                                   QStringLiteral("Test COM"));
    // Beside Connect in the serial frame's area, clear of the command box.
    butTestCOM->move(TwipsToPixels(8880, appSettings().Screen_TwipsPerPixelX),
                     TwipsToPixels(1860, appSettings().Screen_TwipsPerPixelY));
}

void SerialConnectionControls::clearPorts() {
    cmbCOMPort->clear();
}

void SerialConnectionControls::addPort(const std::string& entry) {
    cmbCOMPort->addItem(QString::fromStdString(entry));
}

int SerialConnectionControls::portCount() const {
    return cmbCOMPort->count();
}

// Qt answers an index outside the list with an empty text, so such an index gives an empty string.
std::string SerialConnectionControls::portEntry(int index) const {
    return cmbCOMPort->itemText(index).toStdString();
}

// A negative index selects nothing. The box is editable and has a text of its own, so that is
// emptied too, and portText() then returns an empty string.
void SerialConnectionControls::selectPort(int index) {
    cmbCOMPort->setCurrentIndex(index);
    if (index < 0) {
        cmbCOMPort->setEditText(QString());
    }
}

// Returns what the box shows, which may be typed text that matches no entry in the list.
std::string SerialConnectionControls::portText() const {
    return cmbCOMPort->currentText().toStdString();
}

void SerialConnectionControls::setConnectButtonBackColor(std::uint32_t color) {
    cmdConnectSck->setStyleSheet(backColorStyle(color));
}

void SerialConnectionControls::appendToTrafficTopLine(const std::string& text) {
    // An empty list has no item at row 0 to extend, so the text becomes the first line.
    if (List1_->count() == 0) {
        insertTop(text);
        return;
    }
    QListWidgetItem* topLine = List1_->item(0);
    // Extends the newest line in place, so the number of lines stays the same.
    topLine->setText(topLine->text() + QString::fromStdString(text));
}

void SerialConnectionControls::insertTop(const std::string& line) {
    List1_->insertItem(0, QString::fromStdString(line));
}

std::string SerialConnectionControls::top() const {
    // The count is checked first because item(0) is null on an empty list.
    return List1_->count() ? List1_->item(0)->text().toStdString() : std::string();
}

int SerialConnectionControls::count() const {
    return List1_->count();
}

void SerialConnectionControls::removeBottom() {
    if (List1_->count()) {
        // takeItem only detaches the item and leaves it to the caller, so the unique_ptr is what
        // deletes it; without it each dropped line would leak.
        std::unique_ptr<QListWidgetItem> dropped(List1_->takeItem(List1_->count() - 1));
    }
}

} // namespace lokmar
