/*
 * Wires PortDiscovery to the main window: the constructor gathers the serial ports, clock, waits
 * and callbacks it works with, then lets Timer1 and two buttons drive it. Timer1 runs the scan
 * until a tick returns false. The callbacks that list the ports and report ServicePaused read
 * their values at the time of the call, so later changes are seen.
 */
#include "app/forms/PortScan.h"

#include "app/forms/FormCommunication.h"
#include "app/forms/HandleMirror.h"
#include "app/forms/PictureButtonFactory.h"
#include "app/forms/SerialConnectionControls.h"
#include "app/shell/ShellState.h"
#include "core/AppSettings.h"
#include "core/mSerialPortSearch.h"
#include "ui/forms/Waits.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace lokmar {

PortScan::PortScan(FormCommunication& window, SerialConnectionControls& controls) {
    PortDiscoveryParts parts{
        window.MSComm1(),
        window.TestCOM(),
        systemClock(),
        [](int ms) { DelayMs(ms); },
        [] { QCoreApplication::processEvents(); },
        window,
        controls,
        controls,
        &window,
        shellState().log,
        [] { return EnumSerialPorts(appPaths().AppPath); },
        [&window] { return window.ServicePaused; },
        [] { EmptyConnectedTablesOnConnect(); },
    };
    discovery_ = std::make_unique<PortDiscovery>(shellState().words, appSettings(), appMessages(),
                                                 appPaths().SettingIniPath, std::move(parts));

    QObject::connect(window.Timer1, &QTimer::timeout, &window, [this, &window] {
        // The scan's waits run events; the window (and this object) may be gone after them.
        const QPointer<FormCommunication> alive(&window);
        // The tick must run first and alive be read after it: if the window went away during the
        // waits, the second test keeps Timer1 from being touched.
        if (!discovery_->Timer1_Timer() && alive) {
            window.Timer1->stop();
        }
    });
    OnPictureButtonAction(controls.butTestCOM, [this] { discovery_->butTestCOM_Click(); });
    QObject::connect(controls.cmdConnectSck, &QPushButton::clicked, &window,
                     [this] { discovery_->cmdConnectSck_Click(); });
}

PortScan::~PortScan() = default;

} // namespace lokmar
