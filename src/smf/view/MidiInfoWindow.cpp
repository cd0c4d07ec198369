#include "smf/view/MidiInfoWindow.h"

#include "smf/MidiFileReader.h"
#include "ui/Accessible.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace lumisona::smf {

MidiInfoWindow::MidiInfoWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("midiInfoWindow"));
    setWindowTitle(QStringLiteral("Información"));
    auto* grid = new QGridLayout(this);
    m_copyright = new QLineEdit(this);
    m_copyright->setObjectName(QStringLiteral("copyrightField"));
    m_copyright->setReadOnly(true);
    ui::accessible::describe(m_copyright, QStringLiteral("Copyright"),
                             QStringLiteral("Aviso de copyright del archivo MIDI"));
    grid->addWidget(new QLabel(QStringLiteral("Copyright :"), this), 0, 0);
    grid->addWidget(m_copyright, 0, 1, 1, 2);
    auto list = [this, grid](const char* name, const QString& caption, int column, const QString& spokenName,
                             const QString& hint) {
        auto* l = new QListWidget(this);
        l->setObjectName(QLatin1String(name));
        ui::accessible::describe(l, spokenName, hint);
        grid->addWidget(new QLabel(caption, this), 1, column);
        grid->addWidget(l, 2, column);
        return l;
    };
    m_trackNames = list("trackNameList", QStringLiteral("Nombre de sequencia o Pista:"), 0,
                        QStringLiteral("Nombres de secuencia o pista"),
                        QStringLiteral("Nombres de secuencia y de pista del archivo MIDI"));
    m_instruments =
        list("instrumentList", QStringLiteral("Instrumentos/Pistas"), 1, QStringLiteral("Instrumentos o pistas"),
             QStringLiteral("Nombres de instrumento del archivo MIDI"));
    m_notes = list("notesList", QStringLiteral("Notas:"), 2, QStringLiteral("Notas"),
                   QStringLiteral("Textos del archivo MIDI"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ui::accessible::describe(ok, QStringLiteral("OK"), QStringLiteral("Cierra la información"));
    grid->addWidget(ok, 3, 2, Qt::AlignRight);
    // Hiding keeps the dialog and its texts alive, so later add() calls extend what was shown
    // before.
    connect(ok, &QPushButton::clicked, this, &QDialog::hide);
    resize(640, 320);
}

void MidiInfoWindow::add(const MidiFileTexts& texts)
{
    m_copyright->setText(m_copyright->text() + texts.copyright);
    m_trackNames->addItems(texts.trackNames);
    m_instruments->addItems(texts.instruments);
    m_notes->addItems(texts.notes);
}

} // namespace lumisona::smf
