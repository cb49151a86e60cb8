#pragma once
// Test double of Dialogs: answers come from queues loaded in advance; every question is
// recorded. A question without a queued answer is answered No / Cancel and counted in
// unanswered().

#include "widgets/Dialogs.h"

#include <QString>

#include <deque>
#include <vector>

namespace quorist::widgets {

class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Confirm, Message, Input, Error };
    struct Question {
        Kind kind;
        QString caption; // "Confirm" for confirmations, the input caption, empty otherwise
        QString text;    // the text or prompt
        QString defaultText;
    };

    void addConfirm(bool yes) { m_confirms.push_back(yes); }
    void addInput(const QString& text, bool ok = true) { m_inputs.push_back({text, ok}); }

    bool confirm(const QString& text) override;
    void message(const QString& text) override;
    QString inputText(const QString& caption, const QString& prompt, const QString& defaultText,
                      bool* ok = nullptr) override;
    void showError(const QString& text) override;

    const std::vector<Question>& asked() const { return m_asked; }
    std::vector<QString> texts(Kind kind) const; // the texts asked of one kind, in order
    int unanswered() const { return m_unanswered; }
    void clear();

private:
    struct Input {
        QString text;
        bool ok;
    };
    std::deque<bool> m_confirms;
    std::deque<Input> m_inputs;
    std::vector<Question> m_asked;
    int m_unanswered = 0;
};

} // namespace quorist::widgets
