#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

namespace lumisona::canvas {
class CanvasView;
} // namespace lumisona::canvas

namespace lumisona::score {
class Score;
} // namespace lumisona::score

namespace lumisona::draw {

class PaintSession;
class StampView;

// The stamp and the clipboard: "Copiar", "Cortar" and "Pegar", mirroring and counting the
// stamp's area, stamping, and pictures or templates offered as the stamp. The stamp's
// frame is the area these commands work on.
class StampCommands : public QObject {
    Q_OBJECT
public:
    // `growCanvas` makes room past the canvas's end (asking, as growth does); `pasteColumn`
    // is where a paste from the palette or the menu goes ("Donde Pegar").
    StampCommands(score::Score& score, PaintSession& paint, canvas::CanvasView& view,
                  std::function<bool(int columns)> growCanvas, std::function<int()> pasteColumn,
                  QObject* parent = nullptr);

    StampView& stamp() const { return *m_stamp; }
    // "Cortar", "Copiar", "Pegar" and "Estadistica" in the edit menu.
    void fillMenu(QMenu* edit);
    // The area the commands work on: the stamp's frame, or nothing.
    QRect selectedArea() const;

    void copyArea();
    void cutArea();
    // From the palette or the menu the stamp goes to pasteColumn(); after a selection or
    // a colour change it stays where the frame is.
    void pasteArea(bool placeByPreference);
    void mirrorArea(bool horizontal);
    // The notes of each channel in the stamp's area (the whole canvas without one).
    QStringList statistics() const;
    // "Estadistica": the same, told through counted().
    void countNotes() { emit counted(statistics()); }
    // The selection tool's area goes to the clipboard and comes back as the stamp, in place.
    void copySelection(const QRect& area);
    // A picture offered as the stamp, to be placed and stamped by the user.
    void offerStamp(const QImage& picture, bool growToFit);
    // A template offered as the stamp, placed as a paste is, the canvas grown to hold it;
    // the clipboard keeps what it had.
    void offerTemplate(const QImage& picture);
    // "Pegar encima" or the background changed: the stamp shows the canvas through its
    // background or not.
    void showTransparency();
    void hide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // "Estadistica" counted the notes of each channel.
    void counted(const QStringList& texts);
    // A selection (the stamp) appeared or went away.
    void selectionShownChanged();
    // The stamp was dragged to this area (canvas pixels): the view keeps it in sight.
    void stampDragged(const QRect& area);

private:
    void stampInto(const QRect& target);
    void stampReleased();
    QPoint place(bool placeByPreference) const;
    void show(const QImage& picture, bool placeByPreference);

    score::Score& m_score;
    PaintSession& m_paint;
    StampView* m_stamp;
    QAction* m_dropStamp = nullptr;
    QAction* m_stampHere = nullptr;
    bool m_stampedSinceSnapshot = false;
    std::function<bool(int)> m_growCanvas;
    std::function<int()> m_pasteColumn;
};

} // namespace lumisona::draw
