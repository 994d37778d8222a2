/*
 * Converts handle text into a model number or card-box text, keeping no state.
 */
#include "link/engine/HandleBuffer.h"

#include "link/engine/Text.h"

namespace lokmar {

int ModelOfField01(const std::string& field01) {
    const std::string third = linktext::charAt(linktext::trimBlanks(field01), 3);
    if (third.empty())
        return 0;
    // Unsigned keeps high bytes positive; ';' (59) gives 11, the highest model accepted.
    const int model = static_cast<unsigned char>(third[0]) - '0';
    return model >= 0 && model <= 11 ? model : 0;
}

std::string ShownCardNumber(const std::string& cardSlot) {
    return cardSlot == "FFFFFFFF" ? std::string() : cardSlot;
}

} // namespace lokmar
