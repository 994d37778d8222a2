/*
 * Builds the PortDiscovery that does the port search, hands it what it needs from the window, and
 * connects the scan timer and two buttons to it. After construction, each timeout or click leads
 * to one call into that object.
 */
#include "app/portsearch/PortScan.h"

#include "app/portsearch/SerialConnectionControls.h"
#include "app/shell/ShellState.h"
#include "app/widgets/PictureButtonFactory.h"
#include "core/AppSettings.h"
#include "core/mSerialPortSearch.h"
#include "ui/forms/Waits.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace lokmar {

PortScan::PortScan(PortScanWindow window, SerialConnectionControls& controls) {
    // The parts are filled by position, so their order must follow the members of
    // PortDiscoveryParts. controls appears twice because one object fills two of them.
    PortDiscoveryParts parts{
        window.MSComm1,
        window.TestCOM,
        systemClock(),
        [](int ms) { DelayMs(ms); },
        [] { QCoreApplication::processEvents(); },
        window.controls,
        controls,
        controls,
        window.tray,
        shellState().log,
        [] { return EnumSerialPorts(appPaths().AppPath); },
        std::move(window.servicePaused),
        std::move(window.initialDbOnConnected),
    };
    discovery_ = std::make_unique<PortDiscovery>(shellState().words, appSettings(), appMessages(),
                                                 appPaths().SettingIniPath, std::move(parts));

    // window is a parameter and ends with the constructor, so the handler captures pointers to the
    // form and the timer instead.
    QWidget* const form = &window.form;
    QTimer* const timer1 = &window.Timer1;
    QObject::connect(timer1, &QTimer::timeout, form, [this, form, timer1] {
        // The scan's waits run events; the window (and this object) may be gone after them.
        const QPointer<QWidget> alive(form);
        // The call has to come first and alive be read after it. A false result stops the timer,
        // but only while the form still exists.
        if (!discovery_->Timer1_Timer() && alive) {
            timer1->stop();
        }
    });
    OnPictureButtonAction(controls.butTestCOM, [this] { discovery_->butTestCOM_Click(); });
    QObject::connect(controls.cmdConnectSck, &QPushButton::clicked, form,
                     [this] { discovery_->cmdConnectSck_Click(); });
}

PortScan::~PortScan() = default;

} // namespace lokmar
