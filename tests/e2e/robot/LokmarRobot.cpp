// The user of an end-to-end test, inside the real program: QT_QPA_GENERIC_PLUGINS=
// "lokmarrobot:<program>|<step>|<step>..." makes the program named <program> (its application
// name) carry out the steps in order, polling ten times a second:
//   waitfile:<path>        wait until the file exists
//   press:<objectName>     press Enter on the visible control of that name
//   answer:YES | answer:NO press Enter on Yes or No of the open Yes/No question
//   text:<objectName>      wait until a control of that name is visible and log its text as
//                          "text:<objectName>=<text>" (line breaks as \n): a message box's
//                          text, a label's text, else the window title
// Each finished step is appended as a line to the file named by LOKMAR_ROBOT_LOG.

#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* VisibleNamed(const QString& name, const QString& insideForm = {}) {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() != name || !widget->isVisible())
            continue;
        if (insideForm.isEmpty() || widget->window()->objectName() == insideForm)
            return widget;
    }
    return nullptr;
}

QString TextOf(QWidget* widget) {
    if (auto* box = qobject_cast<QMessageBox*>(widget))
        return box->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return widget->windowTitle();
}

class Robot : public QObject {
public:
    Robot(const QString& specification) {
        steps_ = specification.split(QLatin1Char('|'));
        program_ = steps_.isEmpty() ? QString() : steps_.takeFirst();
        connect(&timer_, &QTimer::timeout, this, &Robot::Poll);
        timer_.start(100);
    }

private:
    void Poll() {
        if (steps_.isEmpty() || QCoreApplication::applicationName() != program_)
            return;
        const QString step = steps_.front();
        const QString verb = step.section(QLatin1Char(':'), 0, 0);
        const QString what = step.section(QLatin1Char(':'), 1);
        QWidget* target = nullptr;
        if (verb == QLatin1String("waitfile")) {
            if (!QFile::exists(what))
                return;
        } else if (verb == QLatin1String("press")) {
            target = VisibleNamed(what);
        } else if (verb == QLatin1String("text")) {
            QWidget* shown = VisibleNamed(what);
            if (!shown)
                return;
            steps_.pop_front();
            Log(step + QLatin1Char('=') + TextOf(shown).replace(QLatin1Char('\n'), "\\n"));
            return;
        } else if (verb == QLatin1String("answer")) {
            target = VisibleNamed(what == QLatin1String("YES") ? QStringLiteral("Command1")
                                                               : QStringLiteral("Command2"),
                                  QStringLiteral("FormConfirmYESNO"));
        }
        if (verb != QLatin1String("waitfile") && !target)
            return;
        steps_.pop_front();
        Log(step);
        // Posted, not sent: the key may open a modal dialog, whose loop must not run inside
        // this timer's own tick (a timer does not fire again while its tick runs).
        if (target)
            QCoreApplication::postEvent(target,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Return,
                                                      Qt::NoModifier, QStringLiteral("\r")));
    }

    static void Log(const QString& step) {
        QFile log(QString::fromLocal8Bit(qgetenv("LOKMAR_ROBOT_LOG")));
        if (log.open(QIODevice::Append))
            log.write((step + QLatin1Char('\n')).toLocal8Bit());
    }

    QStringList steps_;
    QString program_;
    QTimer timer_;
};

class RobotPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "robot.json")
public:
    QObject* create(const QString& key, const QString& specification) override {
        return key == QLatin1String("lokmarrobot") ? new Robot(specification) : nullptr;
    }
};

} // namespace

#include "LokmarRobot.moc"
