#pragma once

#include <QImage>
#include <QSize>

class QPagedPaintDevice;

namespace lumisona::pictures {

// Printing the score: the 128 note rows scaled to the page's height, the columns split
// across as many pages as they need, black left as blank paper.
namespace printing {

// How the canvas lies on pages of this paintable size (device pixels).
struct PageLayout {
    double scale = 1;       // device pixels per canvas pixel
    int columnsPerPage = 1; // whole columns, so that no column is cut between two pages
    int pages = 1;
};
PageLayout pageLayout(int canvasWidth, QSize page);

// The note rows as they print: every black pixel transparent.
QImage printablePicture(const QImage& canvas);

// Prints pages first..last (from 1) of the canvas on the device, `copies` times over, in
// one job. False when the device could not be printed on.
bool printPages(QPagedPaintDevice& device, const QImage& canvas, int first, int last, int copies = 1);

} // namespace printing

} // namespace lumisona::pictures
