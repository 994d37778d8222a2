/*
 * Reads the model number and name out of a list entry and resets the panel to that model's
 * defaults. An entry is the number in hex, a separator and the name. Parameters and reader type
 * come from a caller-supplied lookup, so no settings file is touched here. Models 9 to 11 form a
 * group whose sensor, detection and administrator options are locked to fixed choices.
 */
#include "link/fieldengine/ModelDefaults.h"

#include "link/engine/Text.h"
#include "link/fieldengine/FieldText.h"

#include <cstdio>

namespace lokmar {
namespace {

constexpr std::string_view EntrySeparator = ") ";

std::string HexNumber(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

void LockGroup(InitPanel& panel, bool locked, std::initializer_list<PanelOption> options) {
    for (const PanelOption option : options) {
        panel.pair(option).enabled = !locked;
    }
}

} // namespace

bool IsPanelModelGroup(int model) {
    return model >= 9 && model <= 11;
}

// Model 10 with the name "Demo" gives "A) Demo", which the two functions below take apart again.
std::string ModelListEntry(int model, std::string_view name) {
    return HexNumber(model) + std::string(EntrySeparator) + std::string(name);
}

long long ModelNumberOfEntryText(std::string_view entry) {
    const auto separator = entry.find(EntrySeparator);
    if (separator == std::string_view::npos) {
        return -1;
    }
    // Lower-case digits are rejected, so "a) Demo" gives -1 just like an entry without a
    // separator.
    return ParseUpperHex(linktext::trimBlanks(entry.substr(0, separator))).value_or(-1);
}

std::string ModelNameOfEntry(std::string_view entry) {
    // The first separator counts, so a name may itself contain one.
    const auto separator = entry.find(EntrySeparator);
    if (separator == std::string_view::npos) {
        return {};
    }
    return linktext::trimBlanks(entry.substr(separator + EntrySeparator.size()));
}

ModelChoice LoadInitialPar(InitPanel& panel, std::string_view selectedEntry,
                           const AppModelReader& readAppModel) {
    ModelChoice choice;
    const long long number = ModelNumberOfEntryText(selectedEntry);
    choice.model = number >= 1 && number <= 11 ? static_cast<int>(number) : 0;
    // The hex digit starts each key: model 11 reads "BParameter1" to "BParameter3", and an
    // unrecognised entry reads the keys of model 0.
    const std::string h = HexNumber(choice.model);
    for (int i = 0; i < 3; ++i) {
        choice.parameters[i] = readAppModel(h + "Parameter" + std::to_string(i + 1));
    }
    panel.txtPar[11] = choice.parameters[0];
    panel.txtPar[12] = choice.parameters[1];
    panel.txtPar[8] = choice.parameters[2];

    const std::string reader = readAppModel(h + "Reader_type");
    // The search is case-sensitive. A reader type matching neither text leaves the current
    // selection and its cell unchanged.
    if (reader.find("MiFARE") != std::string::npos) {
        SelectOption(panel, PanelOption::Reader, 0);
    } else if (reader.find("Proximity") != std::string::npos) {
        SelectOption(panel, PanelOption::Reader, 1);
    }

    const bool locked = IsPanelModelGroup(choice.model);
    LockGroup(panel, locked, {PanelOption::SensorType});
    SelectOption(panel, PanelOption::SensorType, 0);

    LockGroup(panel, locked, {PanelOption::Detection});
    // Locked models get button 0, code "00"; the others get button 1, code "01".
    SelectOption(panel, PanelOption::Detection, locked ? 0 : 1);

    LockGroup(panel, locked, {PanelOption::AdminOption, PanelOption::AdminMode});
    // The plus sign must directly follow the reader name: "MiFARE+" turns the administrator option
    // on, plain "MiFARE" does not.
    const bool adminCards = !locked && (reader.find("MiFARE+") != std::string::npos ||
                                        reader.find("Proximity+") != std::string::npos);
    SelectOption(panel, PanelOption::AdminOption, adminCards ? 1 : 0);
    SelectOption(panel, PanelOption::AdminMode, 0);

    panel.txtMasterCard.fill("FFFFFFFF");
    return choice;
}

} // namespace lokmar
