#pragma once

class QFont;

namespace lokmar {

// The forms name Windows fonts; map them to the metric-compatible free fonts installed here.
void InstallFontSubstitutions();

// The face the forms' own captions use when they name none: the dialog font of the design,
// metric-compatible with Arial.
inline constexpr int DefaultDialogFontPointSize = 8;
QFont DefaultDialogFont();

// What every program of the system does before its first form loads: font substitutions, the
// default dialog font, and an application that ends with its forms rather than with its last
// visible window.
void PrepareApplicationForForms();

} // namespace lokmar
