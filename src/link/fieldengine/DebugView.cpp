/*
 * Translates each view button into the visibilities and layout work it asks for; the functions
 * only return a step, which the caller has to carry out.
 */
#include "link/fieldengine/DebugView.h"

namespace lokmar {

ViewStep cmdServiceView_Click(BodyViews) {
    return {{true, false}, false, true, true};
}

ViewStep cmdUtilityView_Click(BodyViews) {
    return {{false, true}, true, false, false};
}

ViewStep Command4_Click(BodyViews views, int index) {
    switch (index) {
    case 1:
        return {{true, views.utilityPanel}, true, true, true};
    case 0:
        return {{false, true}, true, false, true};
    default:
        return {views, false, false, false};
    }
}

} // namespace lokmar
