#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace lumisona::core {
class Preferences;
} // namespace lumisona::core

namespace lumisona::midi {
class ChannelSetup;
} // namespace lumisona::midi

namespace lumisona::pictures {
class TemplateBrowser;
struct SettingsRowRead;
} // namespace lumisona::pictures

namespace lumisona::playback {
class Player;
} // namespace lumisona::playback

namespace lumisona::score {
class Score;
} // namespace lumisona::score

namespace lumisona::app {

class MainWindow;
class RecentFilesMenu;

// The picture and template commands: "Abrir Archivo Bitmap", "Insertar Archivo Bitmap",
// "Guardar Bitmap", "Guardar Como Bitmap", "Nuevo" and "Usar Plantilla". Pictures are read
// and written as jobs on a thread of their own.
class PictureFileCommands : public QObject {
    Q_OBJECT
public:
    // `mayReplaceWork` asks before unsaved work is replaced (false: leave it).
    PictureFileCommands(score::Score& score, const core::Preferences& preferences, MainWindow& window,
                        midi::ChannelSetup& channels, playback::Player& player, pictures::TemplateBrowser& templates,
                        RecentFilesMenu& recent, std::function<bool()> mayReplaceWork, QObject* parent = nullptr);

    // How a picture is opened: from "Abrir Archivo Bitmap", "Insertar Archivo Bitmap", or a
    // recent file (also the start-up argument), which replaces the canvas whatever its height.
    enum class PictureOpen { Open, Insert, Recent };
    void openPicture(PictureOpen how);
    // False when nothing was opened (no such file, or not a picture: then it says why).
    bool openPictureFile(const QString& path, PictureOpen how);
    // "Guardar Como Bitmap" / "Guardar Bitmap".
    void savePicture(bool askName);
    // Writes the settings row and saves a snapshot of the canvas; an empty canvas is not
    // saved. False (with a message) when nothing was written: the work then stays unsaved.
    bool savePictureTo(const QString& path);
    // "Nuevo": clears after " Destruccion Total !" and asks "Quiere utilizar una plantilla?".
    void newScore();
    // "Usar Plantilla" and "Nuevo": the template browser, "Plantilla Base" checked for `base`.
    void showTemplates(bool base);
    // "Abrir" in the browser: the picture becomes the canvas (`base`) or the stamp. False,
    // and the loader's message, when it could not be read.
    bool useTemplate(const QString& path, bool base);

private:
    void becameTheWork(const QString& path);
    void sendLoadedChannels(const pictures::SettingsRowRead& row);

    score::Score& m_score;
    const core::Preferences& m_preferences;
    MainWindow& m_window;
    midi::ChannelSetup& m_channels;
    playback::Player& m_player;
    pictures::TemplateBrowser& m_templates;
    RecentFilesMenu& m_recent;
    std::function<bool()> m_mayReplaceWork;
};

} // namespace lumisona::app
