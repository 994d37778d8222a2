#pragma once

#include "core/Clock.h"
#include "link/engine/FactoryCodes.h"
#include "link/fieldengine/FrameRows.h"
#include "link/fieldengine/InitPanel.h"

#include <string>
#include <string_view>

namespace lokmar {

// "LMID-" + YYMMDD in 6 hex digits + HHNNSS in 5 hex digits.
std::string GeneratedHandleId(const LocalDateTime& now);
// "SN" + YYMMDD in 6 hex digits + the seconds since midnight (7 significant digits, point
// removed) in 8 hex digits.
std::string GeneratedSerialNumber(const LocalDateTime& now);
// "YYYY/MM/DD HH:NN", the first 16 characters of "YYYY/MM/DD HH:NN:SS".
std::string LastUpdateText(const LocalDateTime& now);

// The model an initialisation writes: like LoadInitialPar, but 1 when the entry names no model
// from 1 to 11.
struct FactoryModel {
    int model = 1;
    char modelCharacter = '1'; // code 48 + model
    std::string name;
};
FactoryModel FactoryModelOfEntry(std::string_view modelEntry);

struct FactoryInitInput {
    FactoryModel model;
    std::string motorParameterWithSensor;    // ModelParameter1(model)
    std::string motorParameterWithoutSensor; // ModelParameter2(model)
    LocalDateTime now;
    int maxCardAddress = 54;
    FactoryCodes codes;
};

// The whole frame sequence of a factory initialisation, in queue order. The panel's cells are
// refreshed from its option pairs just before use, as the form shows them afterwards. A value
// that cannot travel in a frame stops the sequence there (see RowSequence).
RowSequence FactoryInitRows(InitPanel& panel, const FactoryInitInput& input);

// The reads of a full read: fields 00-0A, the four status values and, when asked, every card
// slot up to maxCardAddress. A read that moves the link state (not buffer-only) always ends with
// the read of slot 54, since only that reply ends the sequence.
FrameRows ReadAllRows(bool includeCardSlots, int maxCardAddress, bool endWithSlot54);

// Card-slot loops never pass slot 55, the last slot of the image.
int LastCardSlot(int maxCardAddress);

} // namespace lokmar
