#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

namespace lokmar {

// The saved design properties of one control instance: key -> value. A value equal to its
// default is not written, so a bag holds only what differs from a fresh control.
class PropertyBag {
public:
    // The stored value of key, or defaultValue when the bag does not hold it.
    QVariant ReadProperty(const QString& key, const QVariant& defaultValue) const;
    // Stores value under key unless it equals defaultValue (then the key is dropped).
    void WriteProperty(const QString& key, const QVariant& value, const QVariant& defaultValue);

    bool contains(const QString& key) const { return keys_.contains(key); }
    QStringList keys() const { return keys_; }           // in the order written
    void set(const QString& key, const QVariant& value); // stores as given (designs, tests)

private:
    QStringList keys_;
    QList<QVariant> values_;
};

// Raised by a restore step that finds a value of the wrong kind; the restore ends there.
class PropertyRestoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of key converted to T, or the error above when it does not convert.
template <class T> T ReadTyped(const PropertyBag& bag, const QString& key, const T& defaultValue) {
    const QVariant value = bag.ReadProperty(key, QVariant::fromValue(defaultValue));
    if (!value.canConvert<T>()) {
        throw PropertyRestoreError(key.toStdString());
    }
    return value.value<T>();
}

} // namespace lokmar
