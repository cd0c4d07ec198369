/*
 * Builds the modal "Grabando" dialog with two bars, each running from 0 to 100: one for converting
 * the score and one for saving it. The saving code moves them through setConverted() and
 * setSaved().
 */
#include "smf/view/MidiSaveProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace lumisona::smf {

MidiSaveProgress::MidiSaveProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("savingWindow"));
    setWindowTitle(QStringLiteral("Grabando"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Convirtiendo..."), this));
    m_converting = new QProgressBar(this);
    layout->addWidget(m_converting);
    layout->addWidget(new QLabel(QStringLiteral("Guardando..."), this));
    m_saving = new QProgressBar(this);
    layout->addWidget(m_saving);
    for (QProgressBar* bar : {m_converting, m_saving})
        bar->setRange(0, 100);
    setMinimumWidth(320);
}

void MidiSaveProgress::setConverted(int percent) { m_converting->setValue(percent); }

void MidiSaveProgress::setSaved(int percent) { m_saving->setValue(percent); }

} // namespace lumisona::smf
