#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QMediaPlayer;
class QSoundEffect;
class QVideoWidget;
class QWidget;

namespace lumisona::playback {

// The files special events play: sounds asynchronously, any number at once (a wave file
// as a sound effect, loaded ahead when play announces it, so it starts at once; any other
// file through a media player), and one video
// at a time, to its end, shown in a given window (the presentation) or in a window of its
// own. A sound that cannot be played is skipped silently; a video that cannot is told
// through videoFailed, once per file until stopAll(), and videoFinished follows either way
// so play goes on.
//
// A player's signals are only noted while they run: what follows (telling, releasing the
// player, going on) runs from the event loop after the signal has returned, so a message
// box opened then cannot let the same player's next signal run inside it, and no player is
// deleted while Qt is still inside it.
class MediaPlayback : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayback(QObject* parent = nullptr);
    ~MediaPlayback() override;

    // Opens a sound's file ahead of time; the next playSound() of that file starts at once.
    void prepareSound(const QString& path);
    void playSound(const QString& path);
    // display: the window the video fills, or null for a window of its own.
    void playVideo(const QString& path, QWidget* display);
    // Ends every sound and the video (no videoFinished).
    void stopAll();

signals:
    void videoFinished();
    void videoFailed(const QString& title, const QString& text);

private:
    QSoundEffect* newSoundEffect(const QString& path);
    bool asked(const QObject* sound) const;
    void playWithMediaPlayer(const QString& path);
    void endVideo(bool tell);
    void videoEnded(int serial, const QString& failure);

    std::vector<QPointer<QObject>> m_sounds; // sound effects and media players playing
    // Sounds loaded ahead, not yet played, oldest first.
    std::vector<std::pair<QString, QPointer<QSoundEffect>>> m_prepared;
    QStringList m_failedFiles; // told since the last stopAll()
    QString m_videoPath;
    int m_videoSerial = 0; // which video a late notice is about
    QMediaPlayer* m_video = nullptr;
    QPointer<QVideoWidget> m_videoWidget;
};

} // namespace lumisona::playback
