/*
 * Builds the template dialog and its separate preview window. showAt fills the place box from
 * templates::places, then opens the start folder. Every change of folder goes through showFolder,
 * which stores the cleaned absolute path in m_folder, selects the place holding it without running
 * choosePlace, and refills the folder tree and the file list. Selecting a file loads it into a
 * TemplatePreview placed just below the dialog. Pressing "Abrir", or activating a file, emits
 * templateChosen with the full path and the state of the "Plantilla Base" box, and hiding the
 * dialog hides the preview too.
 */
#include "pictures/view/TemplateBrowser.h"

#include "core/Messages.h"
#include "pictures/PictureFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace lumisona::pictures {

TemplatePreview::TemplatePreview(QWidget* parent) : QScrollArea(parent), m_picture(new QLabel)
{
    setObjectName(QStringLiteral("templatePreview"));
    // The preview is a top-level window that keeps the dialog as its parent, so it can stand below
    // the dialog instead of inside it.
    setWindowFlags(Qt::Window);
    setAccessibleName(QStringLiteral("Vista de la plantilla"));
    setToolTip(QStringLiteral("La plantilla elegida, tal como se verá en el lienzo"));
    m_picture->setObjectName(QStringLiteral("templatePicture"));
    // The scroll area takes ownership of the label, whose size is set by hand in showPicture.
    setWidget(m_picture);
    setBackgroundRole(QPalette::Dark);
}

void TemplatePreview::showPicture(const QImage& picture, const QString& path, int top)
{
    m_picture->setPixmap(QPixmap::fromImage(picture));
    m_picture->resize(picture.size());
    setWindowTitle(QDir::toNativeSeparators(path));
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    // The client area takes the picture's size; a larger picture scrolls.
    const int frame = 2 * frameWidth();
    // For example, a picture 800 wide with a frame of 2 on a screen 600 wide gets width 600, which
    // is less than 802, so the height grows by a horizontal scroll bar.
    const int width = std::min(picture.width() + frame, available.width());
    int height = picture.height() + frame;
    if (width < picture.width() + frame)
        height += horizontalScrollBar()->sizeHint().height();
    height = std::min(height, available.height());
    resize(width, height);
    // The window sits at the screen's left edge, with its top clamped so that all of it stays on
    // screen: a top of 900 with height 300 on a screen of rows 0..1079 becomes 780.
    move(available.left(), std::clamp(top, available.top(), available.bottom() + 1 - height));
    show();
}

TemplateBrowser::TemplateBrowser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplateBrowser"));
    setWindowTitle(QStringLiteral("Plantillas"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(531, 208);

    m_placeList = new QComboBox(this);
    m_placeList->setObjectName(QStringLiteral("placeList"));
    // A long place name must not squeeze the lists beside it.
    m_placeList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_placeList->setMinimumContentsLength(16);
    m_placeList->setAccessibleName(QStringLiteral("Lugar"));
    m_placeList->setToolTip(QStringLiteral("Dónde buscar las plantillas: su carpeta personal, las plantillas "
                                           "instaladas o un disco montado"));
    m_folderList = new QListWidget(this);
    m_folderList->setObjectName(QStringLiteral("folderList"));
    m_folderList->setAccessibleName(QStringLiteral("Carpetas"));
    m_folderList->setToolTip(QStringLiteral("Doble clic para abrir una carpeta"));
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("folderLabel"));
    m_fileList = new QListWidget(this);
    m_fileList->setObjectName(QStringLiteral("fileList"));
    m_fileList->setAccessibleName(QStringLiteral("Plantillas"));
    m_fileList->setToolTip(QStringLiteral("Las plantillas de la carpeta (*.bmp); doble clic para abrir una"));
    m_baseBox = new QCheckBox(QStringLiteral("Plantilla Base"), this);
    m_baseBox->setObjectName(QStringLiteral("baseTemplateBox"));
    m_baseBox->setAccessibleName(QStringLiteral("Plantilla Base"));
    m_baseBox->setToolTip(QStringLiteral("Borrar lo existente"));
    auto* hint = new QLabel(QStringLiteral("Elija una plantilla."), this);
    auto* open = new QPushButton(QStringLiteral("Abrir"), this);
    open->setObjectName(QStringLiteral("openTemplateButton"));
    open->setAccessibleName(QStringLiteral("Abrir"));
    open->setToolTip(QStringLiteral("Usar la plantilla elegida"));
    open->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cancelTemplateButton"));
    cancel->setAccessibleName(QStringLiteral("Cancelar"));
    cancel->setToolTip(QStringLiteral("Cerrar sin usar ninguna plantilla (Esc)"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_placeList, 0, 0);
    // Places sit at the top left with folders beneath them, the path label spans the first two
    // columns, the files fill the middle column, and the buttons are on the right.
    grid->addWidget(m_folderList, 1, 0, 3, 1);
    grid->addWidget(m_folderLabel, 4, 0, 1, 2);
    grid->addWidget(m_fileList, 0, 1, 4, 1);
    grid->addWidget(hint, 0, 2);
    grid->addWidget(m_baseBox, 1, 2);
    grid->addWidget(open, 2, 2);
    grid->addWidget(cancel, 3, 2, Qt::AlignTop);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);

    m_preview = new TemplatePreview(this);

    // Connected to activated rather than to the index changing, so only a person's choice opens a
    // place.
    connect(m_placeList, &QComboBox::activated, this, &TemplateBrowser::choosePlace);
    connect(m_folderList, &QListWidget::itemActivated, this, &TemplateBrowser::folderActivated);
    // Reacting to the current row means arrow keys also load previews.
    connect(m_fileList, &QListWidget::currentRowChanged, this, &TemplateBrowser::fileSelected);
    connect(m_fileList, &QListWidget::itemActivated, open, &QPushButton::click);
    // This only emits the chosen path, which is empty when no file is current; it neither accepts
    // nor closes the dialog.
    connect(open, &QPushButton::clicked, this, [this] { emit templateChosen(selectedFile(), base()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TemplateBrowser::showAt(const QString& templatesPath, const QString& installedTemplates, bool base)
{
    m_baseBox->setChecked(base);
    // The places are read again on each showing, so a newly mounted volume appears.
    m_places = templates::places(installedTemplates);
    {
        const QSignalBlocker quiet(m_placeList);
        m_placeList->clear();
        for (const templates::Place& place : m_places)
            m_placeList->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), place.name, place.path);
    }
    // The dialog is shown before the start folder is checked, so a missing templates folder warns
    // with the browser already open and then falls back to the home folder.
    show();
    raise();
    activateWindow();
    const QString start = templates::startFolder(templatesPath);
    if (start.isEmpty()) {
        core::showMessage(
            QStringLiteral("Sorry."),
            QStringLiteral("No se pudo encontrar las Plantillas. Asegurese de que ha especificado "
                           "correctamente la ruta al CD, o donde tenga copiado el directorio Plantillas del CD"),
            core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
        showFolder(QDir::homePath());
        return;
    }
    showFolder(start);
}

QString TemplateBrowser::selectedFile() const
{
    const QListWidgetItem* item = m_fileList->currentItem();
    return item ? QDir(m_folder).filePath(item->text()) : QString();
}

bool TemplateBrowser::base() const { return m_baseBox->isChecked(); }

void TemplateBrowser::choosePlace(int index)
{
    // An index of -1, or one past the list, is ignored.
    if (index < 0 || std::size_t(index) >= m_places.size())
        return;
    const QString root = m_places[std::size_t(index)].path;
    const QDir dir(root);
    if (!dir.exists() || !dir.isReadable()) {
        core::showMessage(QStringLiteral("Lumisona"),
                          QStringLiteral("No se pudo acceder a la unidad de disco especificada."), core::MsgButtons::Ok,
                          0, core::MsgIcon::Warning);
        showFolder(m_folder); // the list goes back to where it was
        return;
    }
    showFolder(root);
}

void TemplateBrowser::showFolder(const QString& folder)
{
    // A cleaned absolute path is what placeHolding's prefix match and the ancestor walk in
    // fillFolderList expect. A relative path is resolved against the working directory.
    m_folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    m_folderLabel->setText(QDir::toNativeSeparators(m_folder));
    {
        const QSignalBlocker quiet(m_placeList);
        // When no place holds the folder, this is -1 and the box shows no place.
        m_placeList->setCurrentIndex(templates::placeHolding(m_places, m_folder));
    }
    fillFolderList();
    fillFileList();
}

void TemplateBrowser::selectFile(const QString& name)
{
    const QList<QListWidgetItem*> found = m_fileList->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        m_fileList->setCurrentItem(found.front());
}

// The folders above the one shown, the one shown, then the folders inside it, each
// indented one step further.
void TemplateBrowser::fillFolderList()
{
    m_folderList->clear();
    QStringList above;
    // The walk goes up until cdUp fails at the root: "/media/cd" gives "/", "/media" and
    // "/media/cd" in that order.
    for (QDir dir(m_folder);;) {
        above.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    auto add = [this](const QIcon& icon, const QString& path, int depth) {
        // The file name of "/" is empty, so the root shows as "/".
        const QString name = path == QLatin1String("/") ? path : QFileInfo(path).fileName();
        // Each step of depth indents by two spaces. The full path goes in UserRole because the
        // text holds only the indented name.
        auto* item = new QListWidgetItem(icon, QString(depth * 2, QLatin1Char(' ')) + name, m_folderList);
        item->setData(Qt::UserRole, path);
        return item;
    };
    int depth = 0;
    for (const QString& path : above)
        m_folderList->setCurrentItem(add(open, path, depth++));
    // After the loop, depth equals the number of ancestor entries, one more than the shown
    // folder's own depth: subfolders of "/media/cd" get six spaces.
    for (const QString& name : QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        add(closed, QDir(m_folder).filePath(name), depth);
}

void TemplateBrowser::fillFileList()
{
    // The blocker stops the clearing and refilling from running fileSelected. The old picture's
    // preview is hidden because no file is selected afterwards.
    const QSignalBlocker quiet(m_fileList);
    m_fileList->clear();
    m_fileList->addItems(templates::templateFiles(m_folder));
    m_preview->hide();
}

void TemplateBrowser::folderActivated(QListWidgetItem* item)
{
    if (item)
        showFolder(item->data(Qt::UserRole).toString());
}

void TemplateBrowser::fileSelected()
{
    const QString path = selectedFile();
    // An empty path, meaning no current file, also stops here.
    if (!templates::isPreviewable(path))
        return;
    QImage picture;
    if (!loadPicture(path, picture)) {
        m_preview->hide(); // "Abrir" tells what is wrong with it
        return;
    }
    // The preview's top goes one pixel below the dialog's frame.
    m_preview->showPicture(picture, path, frameGeometry().bottom() + 1);
    // Showing the preview can bring it forward, so the dialog and the file list take focus back
    // and the arrow keys keep moving through the files.
    activateWindow();
    m_fileList->setFocus();
}

void TemplateBrowser::hideEvent(QHideEvent* event)
{
    // The preview is a window of its own and would otherwise stay open after the dialog closes.
    m_preview->hide();
    QDialog::hideEvent(event);
}

} // namespace lumisona::pictures
