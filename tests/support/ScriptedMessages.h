#pragma once

#include "core/Messages.h"

#include <QList>

#include <deque>
#include <mutex>

// Installs itself as the message presenter for its lifetime; records every box shown
// and answers with the scripted answers in order (the default button when none is left).
class ScriptedMessages final : public MessagePresenter {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;

    void answer(MsgAnswer next);
    MsgAnswer show(const MessageRequest& request) override;

    QList<MessageRequest> shown() const;
    int count() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QList<MessageRequest> m_shown;
    std::deque<MsgAnswer> m_answers;
};
