#pragma once

#include <QObject>

#include <functional>

class QPrinter;
class QWidget;

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::pictures {

// "Imprimir" and "Vista previa de impresión": the print dialog with the pages the canvas
// takes, then every page of the chosen range, "Musica pintada", landscape.
class PrintCommands : public QObject {
    Q_OBJECT
public:
    PrintCommands(const canvas::ScoreCanvas& canvas, QWidget* window);

    // The print dialog (a test gives its own): it may change the printer, and says whether
    // to print. `pages` is how many pages the canvas takes.
    using DialogRunner = std::function<bool(QPrinter& printer, int pages)>;
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // Asks with the print dialog, then prints; false when cancelled or the job failed
    // (which it says).
    bool print();
    // Shows the pages in the preview window, from which they can be printed too.
    void preview();
    // Prints the printer's page range (all pages when none is chosen), with its copies.
    bool printTo(QPrinter& printer);
    // What every job is: its title, landscape paper.
    static void prepare(QPrinter& printer);
    // The pages the canvas takes on this printer's paper.
    int pageCount(const QPrinter& printer) const;

signals:
    // A job started or ended: the main window does not close while one runs.
    void printingChanged(bool printing);

private:
    const canvas::ScoreCanvas& m_canvas;
    QWidget* m_window;
    DialogRunner m_runDialog;
};

} // namespace lumisona::pictures
