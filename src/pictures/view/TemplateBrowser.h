#pragma once

#include <QDialog>
#include <QImage>
#include <QScrollArea>

#include <vector>

#include "pictures/TemplateFolder.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

namespace lumisona::pictures {

// The picture of the chosen template, in a window of its own beside the browser: as large
// as the picture, no larger than the screen, with scroll bars when the picture is larger.
class TemplatePreview : public QScrollArea {
    Q_OBJECT
public:
    explicit TemplatePreview(QWidget* parent = nullptr);
    // Shows the picture with the path as the caption, its left at the screen's left edge
    // and its top at `top`.
    void showPicture(const QImage& picture, const QString& path, int top);

private:
    QLabel* m_picture;
};

// "Plantillas": a place, a folder and a template picture are chosen; "Abrir" starts the
// score from it ("Plantilla Base") or offers it as the stamp.
class TemplateBrowser : public QDialog {
    Q_OBJECT
public:
    explicit TemplateBrowser(QWidget* parent = nullptr);

    // Shows the browser at the templates: the folder "Plantillas" in the path, or the path
    // itself; "Sorry." when neither exists. `base` checks "Plantilla Base".
    void showAt(const QString& templatesPath, const QString& installedTemplates, bool base);
    // The folder whose templates are listed, and the one picked (empty when none is).
    QString folder() const { return m_folder; }
    QString selectedFile() const;
    bool base() const;
    // A place chosen from the list: its root folder is shown, or the warning when it cannot
    // be read.
    void choosePlace(int index);
    void showFolder(const QString& folder);
    void selectFile(const QString& name);
    TemplatePreview& preview() const { return *m_preview; }

signals:
    // "Abrir": the picture (empty when none was picked) and whether it becomes the canvas.
    void templateChosen(const QString& path, bool base);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void fillFolderList();
    void fillFileList();
    void fileSelected();
    void folderActivated(QListWidgetItem* item);

    QComboBox* m_placeList;
    QListWidget* m_folderList;
    QListWidget* m_fileList;
    QCheckBox* m_baseBox;
    QLabel* m_folderLabel;
    TemplatePreview* m_preview;
    std::vector<templates::Place> m_places;
    QString m_folder;
};

} // namespace lumisona::pictures
