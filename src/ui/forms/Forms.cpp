/*
 * Tracks the loaded forms and ends the application's loop when the last one has gone. A form
 * enters through added while it is being constructed. It leaves through removed once its unload
 * handlers have agreed, or through prune when it is destroyed without being unloaded. unload
 * itself only closes the widget; the close event then calls back into removed.
 */
#include "ui/forms/Forms.h"

#include <QCoreApplication>

#include <algorithm>

namespace lokmar {

Forms& Forms::collection() {
    static Forms* forms = new Forms(); // lives as long as the process; forms may outlive main()
    return *forms;
}

bool Forms::unload(QWidget* form) {
    // A form that is already gone counts as unloaded. isLoaded only compares addresses and does
    // not touch the form.
    if (form == nullptr || !isLoaded(form)) {
        return true;
    }
    return form->close();
}

void Forms::UnloadOtherForms(const QString& keepName) {
    // A form's own unload handler may unload others, so walk a snapshot.
    const std::vector<QPointer<QWidget>> snapshot = loaded_;
    for (const auto& form : snapshot) {
        // An earlier unload may have freed this form, which nulls the guarded pointer, or only
        // unloaded it, which isLoaded detects while deletion is pending.
        if (form && isLoaded(form) && nameOf(form) != keepName) {
            unload(form);
        }
    }
}

// An unloaded form can exist until Qt deletes it, so a non-null pointer alone does not prove that
// it is loaded.
QWidget* Forms::loadedDefault(const QString& className) const {
    QWidget* form = defaults_.value(className).data();
    return form && isLoaded(form) ? form : nullptr;
}

bool Forms::isLoaded(const QWidget* form) const {
    return form != nullptr && std::any_of(loaded_.begin(), loaded_.end(),
                                          [form](const auto& entry) { return entry == form; });
}

QWidget* Forms::find(const QString& name) const {
    for (const auto& form : loaded_) {
        if (form && nameOf(form) == name) {
            return form;
        }
    }
    return nullptr;
}

QStringList Forms::loadedNames() const {
    QStringList names;
    for (const auto& form : loaded_) {
        if (form) {
            names << nameOf(form);
        }
    }
    return names;
}

int Forms::count() const {
    return static_cast<int>(std::count_if(loaded_.begin(), loaded_.end(),
                                          [](const auto& entry) { return !entry.isNull(); }));
}

// For "lokmar::Form1" the last colon is at 7, so the name starts at 8: "Form1". Without a colon
// the search gives -1 and the whole name is kept.
QString Forms::nameOf(const QWidget* form) {
    const QString className = QString::fromLatin1(form->metaObject()->className());
    return className.mid(className.lastIndexOf(QLatin1Char(':')) + 1);
}

void Forms::added(QWidget* form) {
    loaded_.emplace_back(form);
    if (creating_ && !creating_->joined) {
        creating_->form = form;
        creating_->joined = true;
    }
    // A form freed without being unloaded (its owner went first) leaves the collection too.
    connect(form, &QObject::destroyed, this, [this] { prune(); });
}

void Forms::removed(QWidget* form) {
    const auto before = loaded_.size();
    std::erase_if(loaded_, [form](const auto& entry) { return entry == form || entry.isNull(); });
    // The size check keeps a call that removed nothing from announcing an empty collection again.
    if (loaded_.size() != before && loaded_.empty()) {
        emit allFormsUnloaded();
        QCoreApplication::quit(); // does nothing unless the application's loop runs
    }
}

void Forms::prune() {
    const bool hadForms = !loaded_.empty();
    // Qt clears guarded pointers before it emits destroyed, so the dying form's entry is already
    // null. After a normal unload it has left the list earlier, and hadForms prevents a second
    // signal for the last form.
    std::erase_if(loaded_, [](const auto& entry) { return entry.isNull(); });
    if (hadForms && loaded_.empty()) {
        emit allFormsUnloaded();
        QCoreApplication::quit();
    }
}

void UnloadOtherForms(const QString& keepName) {
    Forms::collection().UnloadOtherForms(keepName);
}

} // namespace lokmar
