#pragma once

#include "core/Messages.h"

// Shows message boxes with QMessageBox on the user-interface thread. A box asked for
// from another thread (a MIDI error raised while echoing input) is shown later on the
// user-interface thread, and the caller gets the first button at once.
class QtMessagePresenter final : public MessagePresenter {
public:
    MsgAnswer show(const MessageRequest& request) override;

private:
    static MsgAnswer showNow(const MessageRequest& request);
};
