#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

namespace lokmar {

// The program's collection of loaded forms. Every form joins it when it is created (loaded) and
// leaves it when it is unloaded. Each form class has one default instance, created on first use
// through Default<F>() and created afresh after it has been unloaded. When the last form leaves,
// the application's event loop ends: the program ends with its forms, not with its last
// visible window (the manager's main window is hidden).
class Forms final : public QObject {
    Q_OBJECT
public:
    static Forms& collection();

    // The default instance of F, loaded on first use. Only for forms whose load cannot free them
    // (no waits, no message boxes); the others are loaded through Load<F>().
    template <class F> static F& Default() { return *Load<F>(); }

    // The default instance of F, loaded on first use; nullptr when the form was unloaded and
    // freed during its own load (a termination request while the load waited). A form's load may
    // run events, so the form can be freed before its constructor has returned: it is followed from
    // the moment it joins the collection, never through the pointer new gave back.
    template <class F> static F* Load() {
        if (auto* form = IfLoaded<F>()) {
            return form;
        }
        Creation creation;
        Creation* const outer = std::exchange(collection().creating_, &creation);
        try {
            new F(); // owned by the collection; freed when unloaded
        } catch (...) {
            collection().creating_ = outer;
            throw;
        }
        collection().creating_ = outer;
        auto* form = qobject_cast<F*>(creation.form.data());
        if (!form) {
            return nullptr;
        }
        // A form's constructor may load other default forms and so reorganise the table: the
        // entry is looked up only once the form exists.
        collection().defaults_.insert(QString::fromLatin1(F::staticMetaObject.className()), form);
        return form;
    }

    // The default instance of F when it is loaded, else nullptr; never loads it.
    template <class F> static F* IfLoaded() {
        return qobject_cast<F*>(
            collection().loadedDefault(QString::fromLatin1(F::staticMetaObject.className())));
    }

    // The default instance of the form class named className ("lokmar::FormX") when it is
    // loaded, else nullptr: IfLoaded<F>() for code that knows the form only by an interface.
    QWidget* loadedDefault(const QString& className) const;

    // Unloads the default instance of F when it is loaded.
    template <class F> static void Unload() {
        if (auto* form = IfLoaded<F>()) {
            collection().unload(form);
        }
    }

    // Unloads one form: its query-unload and unload handlers run, then it is freed.
    // Returns false when the form refused to close.
    bool unload(QWidget* form);

    // Unloads every loaded form whose name differs from keepName (case matters); the empty
    // text unloads them all.
    void UnloadOtherForms(const QString& keepName);

    bool isLoaded(const QWidget* form) const;
    QWidget* find(const QString& name) const; // first loaded form of that name
    QStringList loadedNames() const;
    int count() const;

    // A form's name: its class name without namespace.
    static QString nameOf(const QWidget* form);

    // Called by the form bases only.
    void added(QWidget* form);
    void removed(QWidget* form);

signals:
    void allFormsUnloaded();

private:
    Forms() = default;
    void prune();

    // The form Load<F>() is creating: the first form that joins the collection meanwhile (the
    // forms it loads from its constructor join later).
    struct Creation {
        QPointer<QWidget> form;
        bool joined = false;
    };

    std::vector<QPointer<QWidget>> loaded_;
    Creation* creating_ = nullptr;
    QHash<QString, QPointer<QWidget>> defaults_;
};

// Shorthand for Forms::collection().UnloadOtherForms(keepName).
void UnloadOtherForms(const QString& keepName);

} // namespace lokmar
