#include "playback/view/MediaPlayback.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

#include <algorithm>

namespace lumisona::playback {

namespace {

QUrl fileUrl(const QString& path) { return QUrl::fromLocalFile(path); }

} // namespace

MediaPlayback::MediaPlayback(QObject* parent) : QObject(parent) {}

MediaPlayback::~MediaPlayback() { stopAll(); }

void MediaPlayback::playSound(const QString& path)
{
    std::erase_if(m_sounds, [](const QPointer<QMediaPlayer>& p) { return p.isNull(); });
    auto* player = new QMediaPlayer(this);
    auto* output = new QAudioOutput(player);
    player->setAudioOutput(output);
    const auto finish = [player] { player->deleteLater(); };
    connect(player, &QMediaPlayer::errorOccurred, player, finish);
    connect(player, &QMediaPlayer::mediaStatusChanged, player, [finish](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            finish();
    });
    m_sounds.emplace_back(player);
    player->setSource(fileUrl(path));
    player->play();
}

void MediaPlayback::playVideo(const QString& path, QWidget* display)
{
    endVideo(false);
    m_video = new QMediaPlayer(this);
    m_video->setAudioOutput(new QAudioOutput(m_video));
    if (display) {
        m_videoWidget = new QVideoWidget(display);
        m_videoWidget->setGeometry(display->rect());
    } else {
        m_videoWidget = new QVideoWidget;
        m_videoWidget->setAttribute(Qt::WA_DeleteOnClose);
        m_videoWidget->setWindowTitle(QStringLiteral("Lumisona"));
        m_videoWidget->resize(640, 480);
    }
    m_videoWidget->setObjectName(QStringLiteral("videoWidget"));
    m_video->setVideoOutput(m_videoWidget);
    m_videoWidget->show();
    // Play waits for the video; one that cannot play is told once and play goes on.
    const auto fail = [this, path](const QString& why) {
        emit videoFailed(QStringLiteral("Lumisona"),
                         QStringLiteral("No se pudo reproducir el archivo \"%1\".\n%2").arg(path, why));
        endVideo(true);
    };
    connect(m_video, &QMediaPlayer::mediaStatusChanged, this, [this, fail](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            endVideo(true);
        else if (status == QMediaPlayer::InvalidMedia)
            fail(QStringLiteral("El formato del archivo no es compatible."));
    });
    connect(m_video, &QMediaPlayer::errorOccurred, this,
            [fail](QMediaPlayer::Error, const QString& text) { fail(text); });
    m_video->setSource(fileUrl(path));
    m_video->play();
}

void MediaPlayback::endVideo(bool tell)
{
    if (!m_video)
        return;
    QMediaPlayer* video = m_video;
    m_video = nullptr;
    video->disconnect(this);
    video->stop();
    video->deleteLater();
    if (m_videoWidget)
        m_videoWidget->deleteLater();
    m_videoWidget = nullptr;
    if (tell)
        emit videoFinished();
}

void MediaPlayback::stopAll()
{
    for (const QPointer<QMediaPlayer>& p : m_sounds)
        if (p) {
            p->stop();
            p->deleteLater();
        }
    m_sounds.clear();
    endVideo(false);
}

} // namespace lumisona::playback
