#include "app/PictureFileCommands.h"

#include "app/FileQuestions.h"
#include "app/RecentFilesMenu.h"
#include "app/view/MainWindow.h"
#include "canvas/ScoreCanvas.h"
#include "core/Messages.h"
#include "core/Preferences.h"
#include "draw/view/StampCommands.h"
#include "midi/ChannelSetup.h"
#include "midi/InstrumentNames.h"
#include "pictures/PictureFiles.h"
#include "pictures/TemplateFolder.h"
#include "pictures/view/TemplateBrowser.h"
#include "playback/Player.h"
#include "playback/view/TransportPanel.h"
#include "score/Score.h"
#include "ui/BackgroundJob.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace lumisona::app {

PictureFileCommands::PictureFileCommands(score::Score& score, const core::Preferences& preferences, MainWindow& window,
                                         midi::ChannelSetup& channels, playback::Player& player,
                                         pictures::TemplateBrowser& templates, RecentFilesMenu& recent,
                                         std::function<bool()> mayReplaceWork, QObject* parent)
    : QObject(parent), m_score(score), m_preferences(preferences), m_window(window), m_channels(channels),
      m_player(player), m_templates(templates), m_recent(recent), m_mayReplaceWork(std::move(mayReplaceWork))
{
}

void PictureFileCommands::newScore()
{
    // Cancel to the first question keeps the score as it is: its time division (and with it
    // its speed), its names, and the canvas a base template would replace.
    if (!m_window.clearAll(true, false))
        return;
    m_score.forgetPictureFileName();
    m_window.transport().setTimeDivision(core::ScoreTiming::DefaultTimeDivision);
    const core::MsgAnswer answer =
        core::showMessage(QStringLiteral(" "), QStringLiteral("Quiere utilizar una plantilla?"),
                          core::MsgButtons::YesNoCancel, 0, core::MsgIcon::Question);
    if (answer == core::MsgAnswer::Cancel)
        return;
    m_score.resetCaption();
    m_score.forgetMidiFileName();
    m_score.forgetPictureFileName();
    m_score.setWorkFile({});
    if (answer == core::MsgAnswer::Yes)
        showTemplates(true);
}

void PictureFileCommands::showTemplates(bool base)
{
    const QString installed = pictures::templates::installedFolder(midi::instruments::programDirectory());
    m_templates.showAt(m_preferences.templatesPath(installed), installed + QStringLiteral("Plantillas"), base);
}

namespace {

// The picture, ready to be drawn on the canvas, read on a thread of its own (a long score is
// a large picture); a null one after telling why it could not be read, or when the user
// cancelled.
QImage loadPictureTold(QWidget* parent, const QString& path)
{
    ui::JobProgressWindow progress(parent, QStringLiteral("Por favor espere..."), QStringLiteral("Abriendo imagen..."),
                                   0);
    progress.setObjectName(QStringLiteral("pictureReadProgress"));
    QImage picture;
    core::Result loaded;
    const bool finished = ui::runJob({&progress, {}, 500}, [&](ui::JobLink&) {
        loaded = pictures::loadPicture(path, picture);
        if (loaded)
            picture = picture.convertToFormat(QImage::Format_RGB32);
    });
    if (!finished)
        return {}; // cancelled: nothing to tell
    if (!loaded) {
        core::showMessage(loaded.problem().title, loaded.problem().text, core::MsgButtons::Ok, 0, core::MsgIcon::Error);
        return {};
    }
    return picture;
}

} // namespace

bool PictureFileCommands::useTemplate(const QString& path, bool base)
{
    const QImage picture = loadPictureTold(&m_window, path);
    if (picture.isNull())
        return false;
    if (base) {
        if (!m_mayReplaceWork())
            return false;
        m_player.stop();
        if (!toldIfFailed(m_score.placePicture(picture, false)))
            return false;
    } else {
        m_window.stampCommands().offerTemplate(picture);
    }
    m_templates.close();
    return true;
}

// Only a picture that became the work names it in the caption and enters the recent files;
// one taken as a stamp, or left with Cancel, changes neither.
void PictureFileCommands::becameTheWork(const QString& path)
{
    m_recent.add(path);
    m_score.showPictureInCaption(path);
    m_score.setPictureFileName(path);
    m_score.setWorkFile(path);
}

void PictureFileCommands::openPicture(PictureOpen how)
{
    const QString path =
        QFileDialog::getOpenFileName(&m_window, QStringLiteral("Open Bitmap"), m_preferences.values().pictureFolder,
                                     QStringLiteral("All (*.bmp *.png *.ico *.emf *.wmf);;") + pictureFilter());
    if (!path.isEmpty())
        openPictureFile(path, how);
}

bool PictureFileCommands::openPictureFile(const QString& path, PictureOpen how)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    MainWindow& main = m_window;
    QImage picture = loadPictureTold(&m_window, path);
    if (picture.isNull())
        return false;
    playback::TransportPanel& transport = main.transport();

    enum class Action { Stamp, StampGrowing, Scale, Replace } action = Action::Replace;
    if (how == PictureOpen::Insert) {
        action = Action::Stamp;
    } else if (how == PictureOpen::Open && picture.height() < canvas::ScoreCanvas::Height) {
        action = Action::StampGrowing;
    } else if (how == PictureOpen::Open && picture.height() > canvas::ScoreCanvas::Height) {
        const core::MsgAnswer answer = core::showMessage(
            QStringLiteral("I have a little Problem..."),
            QStringLiteral("La imagen es mas de 128 pixeles de alto. Apriete \"Si\" para cargar la imagen en el "
                           "portapapeles. Apriete \"No\" para escalar la imagen a 128 Pixel de altura."),
            core::MsgButtons::YesNoCancel, 0, core::MsgIcon::Question);
        if (answer == core::MsgAnswer::Cancel)
            return false;
        action = answer == core::MsgAnswer::Yes ? Action::StampGrowing : Action::Scale;
    }
    if (action == Action::Scale || action == Action::Replace) {
        if (!m_mayReplaceWork())
            return false;
        // "Guardar" may just have written this very picture: what opens is what is in it now.
        if (m_score.workFile() == path && (picture = loadPictureTold(&m_window, path)).isNull())
            return false;
    }
    if (transport.pointer() + picture.width() > m_score.canvas().width())
        transport.setPointer(std::max(0, transport.pointer() - picture.width()));
    m_player.stop();
    switch (action) {
    case Action::Stamp:
    case Action::StampGrowing:
        main.stampCommands().offerStamp(picture, action == Action::StampGrowing);
        return true;
    case Action::Scale:
        if (!toldIfFailed(m_score.placePicture(picture, true)))
            return false;
        becameTheWork(path);
        return true;
    case Action::Replace: {
        if (!toldIfFailed(m_score.placePicture(picture, false)))
            return false;
        becameTheWork(path);
        // A picture without the settings row leaves the settings as they are.
        if (picture.height() > canvas::ScoreCanvas::SettingsRow) {
            const pictures::SettingsRowRead row = m_score.applySettingsRow(picture.width());
            sendLoadedChannels(row);
        }
        transport.setPointer(1);
        break;
    }
    }
    return true;
}

// A settings row was applied to the score: the channels' views follow, and the programs
// it gave and every pan go to the devices.
void PictureFileCommands::sendLoadedChannels(const pictures::SettingsRowRead& row)
{
    for (int c = 0; c < midi::ChannelSetup::Channels; ++c)
        if (row.program[std::size_t(c)])
            m_channels.changeInstrument(c, m_score.channels()[std::size_t(c)].instrument);
    m_channels.sendPans();
}

void PictureFileCommands::savePicture(bool askName)
{
    if (m_score.lastUsedColumn() == 0)
        return; // an empty canvas is not saved
    QString path = m_score.pictureFileName();
    if (askName || path.isEmpty()) {
        QString filter;
        path = QFileDialog::getSaveFileName(&m_window, QStringLiteral("Guardar Como Bitmap"),
                                            path.isEmpty() ? m_preferences.values().pictureFolder : path,
                                            pictureFilter(), &filter);
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty()) {
            path += filter.startsWith(QLatin1String("PNG"))         ? QStringLiteral(".png")
                    : filter.startsWith(QLatin1String("Icons"))     ? QStringLiteral(".ico")
                    : filter.startsWith(QLatin1String("Enhanced"))  ? QStringLiteral(".emf")
                    : filter.startsWith(QLatin1String("Metafiles")) ? QStringLiteral(".wmf")
                                                                    : QStringLiteral(".bmp");
            if (!mayReplaceWithExtension(path))
                return;
        }
    }
    savePictureTo(path);
}

bool PictureFileCommands::savePictureTo(const QString& path)
{
    if (m_score.lastUsedColumn() == 0)
        return false;
    m_recent.add(path);
    m_score.writeSettingsRow();
    const score::Score::Snapshot snapshot = m_score.snapshot();
    // A save is not cancelled half way: the window only shows it is busy.
    ui::JobProgressWindow progress(&m_window, QStringLiteral("Por favor espere..."),
                                   QStringLiteral("Grabando imagen..."), 0, false);
    progress.setObjectName(QStringLiteral("pictureSaveProgress"));
    core::Result saved;
    ui::runJob({&progress, {}, 500}, [&](ui::JobLink&) { saved = pictures::savePictureFile(path, snapshot.canvas); });
    if (!toldIfFailed(saved))
        return false;
    m_score.pictureSaved(path, snapshot);
    m_score.setWorkFile(path);
    return true;
}

} // namespace lumisona::app
