#include "smf/MidiInfoWindow.h"

#include "smf/MidiFileReader.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

MidiInfoWindow::MidiInfoWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("midiInfoWindow"));
    setWindowTitle(QStringLiteral("Información"));
    auto* grid = new QGridLayout(this);
    m_copyright = new QLineEdit(this);
    m_copyright->setObjectName(QStringLiteral("copyrightField"));
    m_copyright->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Copyright :"), this), 0, 0);
    grid->addWidget(m_copyright, 0, 1, 1, 2);
    auto list = [this, grid](const char* name, const QString& caption, int column) {
        auto* l = new QListWidget(this);
        l->setObjectName(QLatin1String(name));
        grid->addWidget(new QLabel(caption, this), 1, column);
        grid->addWidget(l, 2, column);
        return l;
    };
    m_trackNames = list("trackNameList", QStringLiteral("Nombre de sequencia o Pista:"), 0);
    m_instruments = list("instrumentList", QStringLiteral("Instrumentos/Pistas"), 1);
    m_notes = list("notesList", QStringLiteral("Notas:"), 2);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    grid->addWidget(ok, 3, 2, Qt::AlignRight);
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
