/*
 * Stands in for the program's message boxes. While an instance lives it is the presenter, so every
 * request lands in show. show records the request and returns the next queued answer, or else the
 * answer of the request's default button. Tests queue answers before the code under test asks,
 * then read shown and count afterwards. One mutex guards both the record and the queue, so calls
 * may come from different threads.
 */
#include "support/ScriptedMessages.h"

namespace lumisona::support {

// Replaces whichever presenter was set; the destructor sets none rather than restoring an earlier
// one.
ScriptedMessages::ScriptedMessages() { core::setMessagePresenter(this); }

ScriptedMessages::~ScriptedMessages() { core::setMessagePresenter(nullptr); }

void ScriptedMessages::answer(core::MsgAnswer next)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(next);
}

core::MsgAnswer ScriptedMessages::show(const core::MessageRequest& request)
{
    std::lock_guard lock(m_mutex);
    m_shown.append(request);
    // Scripted answers come first, each used once, in the order they were given.
    if (!m_answers.empty()) {
        core::MsgAnswer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    // With none left, defaultButton picks a button by its place: for YesNoCancel, 1 gives No and
    // anything past 1 gives Cancel.
    switch (request.buttons) {
    case core::MsgButtons::Ok:
        return core::MsgAnswer::Ok;
    case core::MsgButtons::OkCancel:
        return request.defaultButton == 0 ? core::MsgAnswer::Ok : core::MsgAnswer::Cancel;
    case core::MsgButtons::YesNo:
        return request.defaultButton == 0 ? core::MsgAnswer::Yes : core::MsgAnswer::No;
    case core::MsgButtons::YesNoCancel:
        return request.defaultButton == 0   ? core::MsgAnswer::Yes
               : request.defaultButton == 1 ? core::MsgAnswer::No
                                            : core::MsgAnswer::Cancel;
    case core::MsgButtons::SaveDiscardCancel:
        return request.defaultButton == 0   ? core::MsgAnswer::Save
               : request.defaultButton == 1 ? core::MsgAnswer::Discard
                                            : core::MsgAnswer::Cancel;
    }
    return core::MsgAnswer::Ok;
}

QList<core::MessageRequest> ScriptedMessages::shown() const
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
    // Only the record is emptied; answers still queued stay for the next boxes.
    m_shown.clear();
}

} // namespace lumisona::support
