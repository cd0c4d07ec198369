/*
 * Connects the print and preview dialogs to the page splitting in printing::printPages. Both
 * commands create a high-resolution printer and set its title and landscape orientation through
 * prepare. Both end in printTo, which counts the pages for that printer's paint rectangle, turns
 * the printer's range and copy settings into first, last and copies, and emits printingChanged
 * around the job. When a dialog runner is set, print uses it in place of QPrintDialog.
 */
#include "pictures/view/PrintCommands.h"

#include "canvas/ScoreCanvas.h"
#include "core/Messages.h"
#include "pictures/ScorePrinting.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace lumisona::pictures {

namespace {

const QString DocumentTitle = QStringLiteral("Musica pintada");

} // namespace

PrintCommands::PrintCommands(const canvas::ScoreCanvas& canvas, QWidget* window)
    : QObject(window), m_canvas(canvas), m_window(window)
{
}

void PrintCommands::prepare(QPrinter& printer)
{
    printer.setDocName(DocumentTitle);
    printer.setPageOrientation(QPageLayout::Landscape);
}

int PrintCommands::pageCount(const QPrinter& printer) const
{
    // The page count depends on the paper, the margins and the orientation, so printTo counts
    // again after the dialog may have changed them.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    return printing::pageLayout(m_canvas.width(), page.size()).pages;
}

bool PrintCommands::print()
{
    QPrinter printer(QPrinter::HighResolution);
    prepare(printer);
    const int pages = pageCount(printer);
    bool accepted = false;
    if (m_runDialog) {
        accepted = m_runDialog(printer, pages);
    } else {
        QPrintDialog dialog(&printer, m_window);
        dialog.setWindowTitle(QStringLiteral("Imprimir"));
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile |
                          QAbstractPrintDialog::PrintShowPageSize);
        dialog.setMinMax(1, pages);
        // The range fields start out covering every page.
        printer.setFromTo(1, pages);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return false;
    return printTo(printer);
}

void PrintCommands::preview()
{
    QPrinter printer(QPrinter::HighResolution);
    prepare(printer);
    QPrintPreviewDialog dialog(&printer, m_window);
    dialog.setWindowTitle(QStringLiteral("Vista previa de impresión"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* shown) {
        // The preview always renders every page, whatever range the printer was left with.
        shown->setPrintRange(QPrinter::AllPages);
        printTo(*shown);
    });
    dialog.exec();
}

bool PrintCommands::printTo(QPrinter& printer)
{
    printer.setDocName(DocumentTitle);
    const int pages = pageCount(printer);
    int first = 1, last = pages;
    // A from page of 0 means no range was chosen. A to page of 0 means up to the last page, so a
    // range of 2..0 on five pages prints pages 2 to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage();
        last = printer.toPage() > 0 ? printer.toPage() : pages;
    }
    // Only a start past the end is refused here; printPages clamps a last page past the end.
    if (first > pages) {
        core::showMessage(QStringLiteral("Imprimir"),
                          QStringLiteral("El dibujo ocupa %1 páginas; no hay página %2.").arg(pages).arg(first),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
        return false;
    }
    // Where the printer cannot make copies itself, the pages are printed again.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    emit printingChanged(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = printing::printPages(printer, m_canvas.image(), first, last, copies);
    // The cursor is restored before any message box appears.
    QApplication::restoreOverrideCursor();
    emit printingChanged(false);
    if (!printed)
        core::showMessage(QStringLiteral("Imprimir"), QStringLiteral("No se pudo imprimir el dibujo."),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Error);
    return printed;
}

} // namespace lumisona::pictures
