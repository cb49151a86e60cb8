/*
 * The scripted dialog double records every call in m_asked before answering, so the record keeps
 * call order even when no answer is queued. confirm and inputText take the front of their own
 * queues, while message and showError only record. An empty queue gives No or Cancel and adds one
 * to the unanswered count. texts filters the record by kind, and clear resets the queues, the
 * record and the count together.
 */
#include "widgets/ScriptedDialogs.h"

namespace quorist::widgets {

bool ScriptedDialogs::confirm(const QString& text)
{
    m_asked.push_back({Kind::Confirm, QStringLiteral("Confirm"), text, {}});
    if (m_confirms.empty()) {
        ++m_unanswered;
        return false;
    }
    const bool yes = m_confirms.front();
    m_confirms.pop_front();
    return yes;
}

void ScriptedDialogs::message(const QString& text) { m_asked.push_back({Kind::Message, {}, text, {}}); }

QString ScriptedDialogs::inputText(const QString& caption, const QString& prompt, const QString& defaultText, bool* ok)
{
    m_asked.push_back({Kind::Input, caption, prompt, defaultText});
    if (m_inputs.empty()) {
        ++m_unanswered;
        if (ok)
            *ok = false;
        return defaultText;
    }
    const Input answer = m_inputs.front();
    m_inputs.pop_front();
    if (ok)
        *ok = answer.ok;
    // A queued answer with ok false returns the default text, the same result as an empty queue
    // but not counted as unanswered.
    return answer.ok ? answer.text : defaultText;
}

void ScriptedDialogs::showError(const QString& text) { m_asked.push_back({Kind::Error, {}, text, {}}); }

std::vector<QString> ScriptedDialogs::texts(Kind kind) const
{
    std::vector<QString> out;
    for (const Question& q : m_asked)
        if (q.kind == kind)
            out.push_back(q.text);
    return out;
}

void ScriptedDialogs::clear()
{
    m_confirms.clear();
    m_inputs.clear();
    m_asked.clear();
    m_unanswered = 0;
}

} // namespace quorist::widgets
