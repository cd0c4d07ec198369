#pragma once

#include "core/Messages.h"

#include <QList>

#include <deque>
#include <mutex>

namespace lumisona::support {

// Installs itself as the message presenter for its lifetime; records every box shown
// and answers with the scripted answers in order (the default button when none is left).
class ScriptedMessages final : public core::MessagePresenter {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;

    void answer(core::MsgAnswer next);
    core::MsgAnswer show(const core::MessageRequest& request) override;

    QList<core::MessageRequest> shown() const;
    int count() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QList<core::MessageRequest> m_shown;
    std::deque<core::MsgAnswer> m_answers;
};

} // namespace lumisona::support
