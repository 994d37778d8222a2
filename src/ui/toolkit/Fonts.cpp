#include "ui/toolkit/Fonts.h"

#include <QApplication>
#include <QFont>

namespace lokmar {

void InstallFontSubstitutions() {
    QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans")});
}

QFont DefaultDialogFont() {
    return QFont(QStringLiteral("Liberation Sans"), DefaultDialogFontPointSize);
}

void PrepareApplicationForForms() {
    InstallFontSubstitutions();
    // The desktop's own font (DejaVu Sans, a theme's font) is wider than the one the forms'
    // geometry was laid out for; every form gets the same face whatever the desktop.
    QApplication::setFont(DefaultDialogFont());
    QApplication::setQuitOnLastWindowClosed(false);
}

} // namespace lokmar
