#pragma once

#include <QString>

namespace lumisona::core {

// Every question and message box of the program goes through this interface, so the
// windows show a real box and the tests script the answers and read what was shown.
// SaveDiscardCancel: "Guardar", "Descartar", "Cancelar", for work about to be replaced.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, SaveDiscardCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgAnswer { Ok, Cancel, Yes, No, Save, Discard };

struct MessageRequest {
    QString title;
    QString text;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 0; // zero-based index of the default button
    MsgIcon icon = MsgIcon::None;
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // May be called from any thread; an implementation that can only show boxes on the
    // user-interface thread answers the first button for calls from other threads.
    virtual MsgAnswer show(const MessageRequest& request) = 0;
};

// The presenter in use. Without one installed, messages go to standard error and the
// first button is the answer (batch use on the command line), but for the question about
// unsaved work, which is answered Cancel: nothing is replaced without someone there.
MessagePresenter& messages();
void setMessagePresenter(MessagePresenter* presenter);

MsgAnswer showMessage(const QString& title, const QString& text, MsgButtons buttons = MsgButtons::Ok,
                      int defaultButton = 0, MsgIcon icon = MsgIcon::None);

} // namespace lumisona::core
