#pragma once

#include "core/Messages.h"

namespace lumisona::ui {

// Shows message boxes with QMessageBox on the user-interface thread. A box asked for
// from another thread (a MIDI error raised while echoing input) is shown later on the
// user-interface thread, and the caller gets the first button at once.
class QtMessagePresenter final : public core::MessagePresenter {
public:
    core::MsgAnswer show(const core::MessageRequest& request) override;

private:
    static core::MsgAnswer showNow(const core::MessageRequest& request);
};

} // namespace lumisona::ui
