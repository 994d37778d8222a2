#include "db/WebLoginDefaults.h"

namespace lokmar {

WebLoginDefaults& webLoginDefaults() {
    static WebLoginDefaults defaults;
    return defaults;
}

} // namespace lokmar
