#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QMediaPlayer;
class QVideoWidget;
class QWidget;

namespace lumisona::playback {

// The files special events play: sounds asynchronously, any number at once, and one video
// at a time, to its end, shown in a given window (the presentation) or in a window of its
// own. A sound that cannot be played is skipped silently; a video that cannot is told
// once through videoFailed, and videoFinished follows either way so play goes on.
class MediaPlayback : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayback(QObject* parent = nullptr);
    ~MediaPlayback() override;

    void playSound(const QString& path);
    // display: the window the video fills, or null for a window of its own.
    void playVideo(const QString& path, QWidget* display);
    // Ends every sound and the video (no videoFinished).
    void stopAll();

signals:
    void videoFinished();
    void videoFailed(const QString& title, const QString& text);

private:
    void endVideo(bool tell);

    std::vector<QPointer<QMediaPlayer>> m_sounds;
    QMediaPlayer* m_video = nullptr;
    QPointer<QVideoWidget> m_videoWidget;
};

} // namespace lumisona::playback
