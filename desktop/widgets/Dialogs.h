#pragma once
// The program's message, confirmation, input and error boxes behind one interface, so
// tests can answer them. Pages ask Dialogs::instance(); tests install a ScriptedDialogs
// with Dialogs::ScopedInstance.

#include <QString>

class QWidget;

namespace quorist::widgets {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Box captioned "Confirm" with Yes and No; true only for Yes.
    virtual bool confirm(const QString& text) = 0;
    // Notice with one OK button.
    virtual void message(const QString& text) = 0;
    // Free text; returns the text, or defaultText with *ok false on Cancel.
    virtual QString inputText(const QString& caption, const QString& prompt,
                              const QString& defaultText, bool* ok = nullptr) = 0;
    // The application's error box (an escaped exception's message).
    virtual void showError(const QString& text) = 0;

    // The application-wide instance: the installed one, else a QtDialogs made on first use.
    static Dialogs& instance();
    // Installs an instance (nullptr = back to the Qt boxes); returns the previous one.
    static Dialogs* setInstance(Dialogs* dialogs);

    // Installs an instance for a scope and puts the previous one back.
    class ScopedInstance final {
    public:
        explicit ScopedInstance(Dialogs& dialogs) : m_previous(setInstance(&dialogs)) {}
        ~ScopedInstance() { setInstance(m_previous); }
        ScopedInstance(const ScopedInstance&) = delete;
        ScopedInstance& operator=(const ScopedInstance&) = delete;

    private:
        Dialogs* m_previous;
    };
};

} // namespace quorist::widgets
