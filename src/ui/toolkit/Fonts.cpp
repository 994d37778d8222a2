#include "ui/toolkit/Fonts.h"

#include <QApplication>
#include <QFont>

namespace lokmar {

void InstallFontSubstitutions() {
    QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono")});
}

void PrepareApplicationForForms() {
    InstallFontSubstitutions();
    QApplication::setQuitOnLastWindowClosed(false);
}

} // namespace lokmar
