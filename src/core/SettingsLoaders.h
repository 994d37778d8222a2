#pragma once

// The start-up loaders: read Setting.ini (and cache.ini) once into appSettings(), appMessages(),
// modelTable() and appIdentity(), normalising every value so that nobody checks them later.
// They expect appPaths().SettingIniPath, CacheIniPath and AppPath to be set.
//
// Reading rules: a missing key reads "0" ("" for the keys read as text). A flag is 1 when its
// text reads as the number 1 ("01" too), else 0. A number below its minimum takes its default.
// A numeric text that is no whole number of its width takes the default and is reported
// through the error convention (module "GeneralFunction"); the start-up carries on.

namespace lokmar {

// The display's twips per pixel, rounded; the layout factors fall back to them.
struct DisplayTwips {
    int x = 15;
    int y = 15;
};

// Reads the eight keys of section DEBUG.
void LoadLogOptions();

// Reads everything else, in this order: the identity, the 91 messages, the model table, the
// keys of section Application, section apache, services_ini_path (whose folders it creates),
// section UI of cache.ini, and fixes the card-slot-0 options.
void LoadApplicationSettings(const DisplayTwips& display = {});

} // namespace lokmar
