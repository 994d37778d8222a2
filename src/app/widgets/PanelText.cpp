/*
 * Composes texts as program bytes and turns them into QString only at the end, through Latin1.
 */
#include "app/widgets/PanelText.h"

#include "core/AppSettings.h"
#include "link/engine/Text.h"

namespace lokmar {

QString ErrorStatusText(std::string_view procedure, std::string_view description) {
    return Latin1("Error : " + std::string(description) + " (9999) " + std::string(procedure));
}

QString PanelMessage(int number,
                     std::initializer_list<std::pair<const char*, std::string>> tokens) {
    std::string text = AppMsg(number);
    // Replacements run in the order given, each on the previous result, so a value containing a
    // later token is changed too.
    for (const auto& [token, value] : tokens)
        text = linktext::replaceAll(std::move(text), token, value);
    return Latin1(text);
}

} // namespace lokmar
