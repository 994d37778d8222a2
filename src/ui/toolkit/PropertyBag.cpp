/*
 * Keeps keys and values in two parallel lists, so an insert or a removal must touch both at the
 * same index.
 */
#include "ui/toolkit/PropertyBag.h"

namespace lokmar {

QVariant PropertyBag::ReadProperty(const QString& key, const QVariant& defaultValue) const {
    const auto index = keys_.indexOf(key);
    return index < 0 ? defaultValue : values_.at(index);
}

void PropertyBag::WriteProperty(const QString& key, const QVariant& value,
                                const QVariant& defaultValue) {
    const auto index = keys_.indexOf(key);
    // The old entry goes first: a value back at its default leaves nothing stored, and a changed
    // one moves to the end.
    if (index >= 0) {
        keys_.removeAt(index);
        values_.removeAt(index);
    }
    if (value != defaultValue) {
        set(key, value);
    }
}

void PropertyBag::set(const QString& key, const QVariant& value) {
    const auto index = keys_.indexOf(key);
    if (index >= 0) {
        values_[index] = value;
        return;
    }
    keys_ << key;
    values_ << value;
}

} // namespace lokmar
