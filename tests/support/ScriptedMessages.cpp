#include "support/ScriptedMessages.h"

ScriptedMessages::ScriptedMessages() { setMessagePresenter(this); }

ScriptedMessages::~ScriptedMessages() { setMessagePresenter(nullptr); }

void ScriptedMessages::answer(MsgAnswer next)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(next);
}

MsgAnswer ScriptedMessages::show(const MessageRequest& request)
{
    std::lock_guard lock(m_mutex);
    m_shown.append(request);
    if (!m_answers.empty()) {
        MsgAnswer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    switch (request.buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::OkCancel:
        return request.defaultButton == 0 ? MsgAnswer::Ok : MsgAnswer::Cancel;
    case MsgButtons::YesNo:
        return request.defaultButton == 0 ? MsgAnswer::Yes : MsgAnswer::No;
    case MsgButtons::YesNoCancel:
        return request.defaultButton == 0   ? MsgAnswer::Yes
               : request.defaultButton == 1 ? MsgAnswer::No
                                            : MsgAnswer::Cancel;
    }
    return MsgAnswer::Ok;
}

QList<MessageRequest> ScriptedMessages::shown() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

int ScriptedMessages::count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_shown.size());
}

void ScriptedMessages::clear()
{
    std::lock_guard lock(m_mutex);
    m_shown.clear();
}
