#pragma once

namespace lokmar {

// The forms name Windows fonts; map them to the metric-compatible free fonts installed here.
void InstallFontSubstitutions();

// What every program of the system does before its first form loads: font substitutions, and
// an application that ends with its forms rather than with its last visible window.
void PrepareApplicationForForms();

} // namespace lokmar
