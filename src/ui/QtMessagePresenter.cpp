/*
 * Turns the core's message requests into QMessageBox dialogs. show() checks the calling thread: on
 * the application's thread the box runs at once and its answer is returned. From any other thread
 * the box is queued to that thread, and the caller at once gets the answer firstButton() picks.
 * showNow() maps the request's button set to standard buttons and maps the pressed one back to an
 * answer.
 */
#include "ui/QtMessagePresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

namespace lumisona::ui {

namespace {

QMessageBox::Icon iconOf(core::MsgIcon icon)
{
    switch (icon) {
    case core::MsgIcon::None:
        return QMessageBox::NoIcon;
    case core::MsgIcon::Information:
        return QMessageBox::Information;
    case core::MsgIcon::Warning:
        return QMessageBox::Warning;
    case core::MsgIcon::Error:
        return QMessageBox::Critical;
    case core::MsgIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// This is the answer a caller off the application thread gets before the user has seen the box. It
// is Yes for the yes/no sets, Cancel for Save/Discard/Cancel, and Ok otherwise.
core::MsgAnswer firstButton(core::MsgButtons buttons)
{
    switch (buttons) {
    case core::MsgButtons::YesNo:
    case core::MsgButtons::YesNoCancel:
        return core::MsgAnswer::Yes;
    case core::MsgButtons::SaveDiscardCancel:
        return core::MsgAnswer::Cancel; // nothing is replaced from another thread
    case core::MsgButtons::Ok:
    case core::MsgButtons::OkCancel:
        break;
    }
    return core::MsgAnswer::Ok;
}

} // namespace

core::MsgAnswer QtMessagePresenter::show(const core::MessageRequest& request)
{
    if (QThread::currentThread() == qApp->thread())
        return showNow(request);
    QMetaObject::invokeMethod(
        qApp, [request] { showNow(request); }, Qt::QueuedConnection);
    return firstButton(request.buttons);
}

core::MsgAnswer QtMessagePresenter::showNow(const core::MessageRequest& request)
{
    QMessageBox box(iconOf(request.icon), request.title, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    struct Choice {
        QMessageBox::StandardButton button;
        core::MsgAnswer answer;
    };
    QList<Choice> choices;
    switch (request.buttons) {
    case core::MsgButtons::Ok:
        choices = {{QMessageBox::Ok, core::MsgAnswer::Ok}};
        break;
    case core::MsgButtons::OkCancel:
        choices = {{QMessageBox::Ok, core::MsgAnswer::Ok}, {QMessageBox::Cancel, core::MsgAnswer::Cancel}};
        break;
    case core::MsgButtons::YesNo:
        choices = {{QMessageBox::Yes, core::MsgAnswer::Yes}, {QMessageBox::No, core::MsgAnswer::No}};
        break;
    case core::MsgButtons::YesNoCancel:
        choices = {{QMessageBox::Yes, core::MsgAnswer::Yes},
                   {QMessageBox::No, core::MsgAnswer::No},
                   {QMessageBox::Cancel, core::MsgAnswer::Cancel}};
        break;
    case core::MsgButtons::SaveDiscardCancel:
        choices = {{QMessageBox::Save, core::MsgAnswer::Save},
                   {QMessageBox::Discard, core::MsgAnswer::Discard},
                   {QMessageBox::Cancel, core::MsgAnswer::Cancel}};
        break;
    }
    for (const Choice& c : choices)
        box.addButton(c.button);
    // Gives the three buttons Spanish captions in place of the standard texts.
    if (request.buttons == core::MsgButtons::SaveDiscardCancel) {
        box.button(QMessageBox::Save)->setText(QStringLiteral("Guardar"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("Descartar"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    }
    // Clamps the requested default into range: with two choices, a default of 5 becomes 1 and -1
    // becomes 0.
    const int def = std::clamp(request.defaultButton, 0, int(choices.size()) - 1);
    box.setDefaultButton(choices[def].button);
    // Escape picks the last button (No or Cancel), or the only button when there is just one.
    box.setEscapeButton(choices.size() > 1 ? choices.back().button : choices.front().button);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Choice& c : choices)
        if (c.button == pressed)
            return c.answer;
    // A result that matches no choice is read as the last one, the same as Escape.
    return choices.back().answer;
}

} // namespace lumisona::ui
