#pragma once

#include "link/engine/HandleBuffer.h"

#include <string>

namespace lokmar {

// An image as a full read leaves it: every field, status value and card slot answered (fields
// blank, slots empty), for tests that change the few values they look at.
inline HandleBuffer FullyReadImage() {
    HandleBuffer image;
    image.HandleField.fill(std::string(16, ' '));
    image.SensorMode = "00";
    image.AdminMode = "0000";
    image.SensorDetection = "00";
    image.LastPresentedCard = "FFFFFFFF";
    image.CardSlot.fill("FFFFFFFF");
    return image;
}

} // namespace lokmar
