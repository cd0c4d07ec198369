#include "score/view/SizeControls.h"

#include "core/Messages.h"
#include "score/Score.h"
#include "ui/Accessible.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace lumisona::score {

namespace {

// Growth past the soft limit needs the user's word.
bool confirmPastLimit()
{
    // Only an OK answer allows the growth; Cancel or closing the message refuses it.
    return core::showMessage(QStringLiteral("Lumisona"), canvas::canvassize::limitQuestion(),
                             core::MsgButtons::OkCancel, 0, core::MsgIcon::Warning) == core::MsgAnswer::Ok;
}

canvas::canvassize::Growth told(canvas::canvassize::Growth grown)
{
    // Only running out of memory is reported here. A growth refused at the limit question was
    // already answered by the user, so it gets no message.
    if (grown == canvas::canvassize::Growth::OutOfMemory)
        core::showMessage(canvas::canvassize::outOfMemoryTitle(), canvas::canvassize::outOfMemoryText(),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Error);
    // The outcome passes through unchanged, so callers can still test it after the message.
    return grown;
}

} // namespace

bool growCanvas(Score& score, int columns)
{
    // Any outcome other than Grown, whether refused or out of memory, gives false.
    return told(score.enlarge(columns, confirmPastLimit)) == canvas::canvassize::Growth::Grown;
}

SizeControls::SizeControls(Score& score, std::function<int()> playColumn, QWidget* parent)
    : QWidget(parent), m_score(score), m_playColumn(std::move(playColumn))
{
    // Two rows, so that the window can be narrow: the size of the canvas above, inserting
    // space (with how many columns) below.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    int placed = 0;
    auto button = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        ui::accessible::describe(b, caption, hint);
        const int at = placed++;
        grid->addWidget(b, at < 2 ? 0 : 1, at < 2 ? at : 0, 1, at < 2 ? 1 : 2);
        return b;
    };
    QPushButton* grow = button("enlargeButton", QStringLiteral("Agrandar"), QStringLiteral("Agrandar imagen "));
    QPushButton* shrink =
        button("shrinkButton", QStringLiteral("Disminuir"), QStringLiteral("Disminuir tamaño de la imagen"));
    QPushButton* insert =
        button("insertSpaceButton", QStringLiteral("Insertar espacio"),
               QStringLiteral("Insertar en la posición de reproducción tantas columnas vacías como indica el campo"));
    auto* clear = new QPushButton(QStringLiteral("Borrar todo"), this);
    clear->setObjectName(QStringLiteral("clearAllButton"));
    ui::accessible::describe(clear, clear->text(), QStringLiteral("Borrar todo el dibujo"));
    grid->addWidget(clear, 0, 2);
    m_spaceWidthEdit = new QLineEdit(QStringLiteral("100"), this);
    m_spaceWidthEdit->setObjectName(QStringLiteral("spaceWidthEdit"));
    ui::accessible::describe(m_spaceWidthEdit, QStringLiteral("Columnas a insertar"),
                             QStringLiteral("Cuántas columnas vacías inserta \"Insertar espacio\""));
    m_spaceWidthEdit->setMaximumWidth(50);
    grid->addWidget(m_spaceWidthEdit, 1, 2);

    connect(clear, &QPushButton::clicked, this, &SizeControls::clearRequested);
    connect(grow, &QPushButton::clicked, this, [this] {
        growCanvas(m_score, canvas::canvassize::Step);
        // done() is emitted whatever the growth gave, so the slider takes the focus back even
        // after a refusal.
        emit done();
    });
    connect(shrink, &QPushButton::clicked, this, [this] {
        m_score.shrink();
        emit done();
    });
    connect(insert, &QPushButton::clicked, this, &SizeControls::insertSpace);
    connect(m_spaceWidthEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText() does not emit textEdited, so the correction cannot trigger itself again. The
        // check avoids resetting the text, and with it the cursor, when nothing needed correcting.
        const QString corrected = canvas::canvassize::correctedWidthText(text);
        if (corrected != text)
            m_spaceWidthEdit->setText(corrected);
    });
}

void SizeControls::insertSpace()
{
    bool ok = false;
    // Empty or non-numeric text fails here. The range of the number is left to the Score's
    // insertSpace.
    const int n = m_spaceWidthEdit->text().toInt(&ok);
    if (!ok) {
        core::showMessage(QStringLiteral("Lumisona"),
                          QStringLiteral("'%1' no es un número entero válido.").arg(m_spaceWidthEdit->text()),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Error);
        return;
    }
    // The column is read from playColumn() at the moment of the press. Unlike growing and
    // shrinking, inserting emits no done().
    told(m_score.insertSpace(m_playColumn(), n, confirmPastLimit));
}

} // namespace lumisona::score
