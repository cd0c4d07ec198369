/*
 * Sends every message box through the installed presenter. Without one, it falls back to a
 * presenter that prints the title and text to standard error and answers without asking. The
 * presenter pointer is atomic, so one thread can install it while another reads it.
 */
#include "core/Messages.h"

#include <atomic>
#include <cstdio>

namespace lumisona::core {

namespace {

class StderrPresenter final : public MessagePresenter {
public:
    MsgAnswer show(const MessageRequest& request) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(request.title.trimmed()), qUtf8Printable(request.text));
        switch (request.buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel:
            return MsgAnswer::Ok;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            return MsgAnswer::Yes;
        case MsgButtons::SaveDiscardCancel:
            return MsgAnswer::Cancel;
        }
        // Reached only for a buttons value outside the enumerators.
        return MsgAnswer::Ok;
    }
};

StderrPresenter g_stderrPresenter;
std::atomic<MessagePresenter*> g_presenter{nullptr};

} // namespace

MessagePresenter& messages()
{
    MessagePresenter* p = g_presenter.load();
    // A null pointer, including one stored later to uninstall a presenter, brings back the
    // standard-error fallback.
    return p ? *p : g_stderrPresenter;
}

void setMessagePresenter(MessagePresenter* presenter) { g_presenter.store(presenter); }

MsgAnswer showMessage(const QString& title, const QString& text, MsgButtons buttons, int defaultButton, MsgIcon icon)
{
    return messages().show(MessageRequest{title, text, buttons, defaultButton, icon});
}

} // namespace lumisona::core
