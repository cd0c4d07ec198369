#include "playback/view/MediaPlayback.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>
#include <QVideoWidget>

#include <algorithm>

namespace lumisona::playback {

namespace {

QUrl fileUrl(const QString& path) { return QUrl::fromLocalFile(path); }

// Why a video could not play, in the program's words: the media back end words its own
// reasons in English ("Could not determine type of stream.").
QString videoFailureReason(const QString& path, QMediaPlayer::Error error)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("El archivo no existe.");
    if (!file.isReadable() || error == QMediaPlayer::AccessDeniedError)
        return QStringLiteral("No hay permiso para leer el archivo.");
    switch (error) {
    case QMediaPlayer::FormatError:
        return QStringLiteral("El formato del archivo no es compatible.");
    case QMediaPlayer::ResourceError:
        return QStringLiteral("No se pudo leer el archivo, o su formato no es compatible.");
    case QMediaPlayer::NetworkError:
        return QStringLiteral("No se pudo leer el archivo por la red.");
    default:
        return QStringLiteral("Error desconocido.");
    }
}

} // namespace

MediaPlayback::MediaPlayback(QObject* parent) : QObject(parent) {}

MediaPlayback::~MediaPlayback() { stopAll(); }

// A sound is asked for once playSound() took it; until then it is only loaded ahead.
bool MediaPlayback::asked(const QObject* sound) const
{
    return std::any_of(m_sounds.begin(), m_sounds.end(), [sound](const QPointer<QObject>& p) { return p == sound; });
}

// A sound effect for one wave file, loading at once; it releases itself from the event loop
// once it has played. A file it cannot load goes to a media player when it was asked to
// play (it may be another kind of sound file).
QSoundEffect* MediaPlayback::newSoundEffect(const QString& path)
{
    auto* effect = new QSoundEffect(this);
    connect(
        effect, &QSoundEffect::playingChanged, effect,
        [this, effect] {
            if (!effect->isPlaying() && asked(effect))
                effect->deleteLater();
        },
        Qt::QueuedConnection);
    connect(
        effect, &QSoundEffect::statusChanged, this,
        [this, effect, path] {
            if (effect->status() != QSoundEffect::Error)
                return;
            if (asked(effect))
                playWithMediaPlayer(path);
            effect->deleteLater();
        },
        Qt::QueuedConnection);
    effect->setSource(fileUrl(path));
    return effect;
}

// A sound that is no wave file: a player, released from the event loop once it has ended or
// failed (after its own signal has returned).
void MediaPlayback::playWithMediaPlayer(const QString& path)
{
    auto* player = new QMediaPlayer(this);
    player->setAudioOutput(new QAudioOutput(player));
    const auto finish = [player] {
        player->disconnect();
        player->deleteLater();
    };
    connect(player, &QMediaPlayer::errorOccurred, player, finish, Qt::QueuedConnection);
    connect(
        player, &QMediaPlayer::mediaStatusChanged, player,
        [finish](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                finish();
        },
        Qt::QueuedConnection);
    m_sounds.emplace_back(player);
    player->setSource(fileUrl(path));
    player->play();
}

void MediaPlayback::prepareSound(const QString& path)
{
    constexpr std::size_t MostPrepared = 16;
    std::erase_if(m_prepared, [](const auto& p) { return p.second.isNull(); });
    if (m_prepared.size() >= MostPrepared)
        return;
    m_prepared.emplace_back(path, newSoundEffect(path));
}

void MediaPlayback::playSound(const QString& path)
{
    std::erase_if(m_sounds, [](const QPointer<QObject>& p) { return p.isNull(); });
    QSoundEffect* effect = nullptr;
    const auto ready =
        std::find_if(m_prepared.begin(), m_prepared.end(), [&](const auto& p) { return p.first == path && p.second; });
    if (ready != m_prepared.end()) {
        effect = ready->second;
        m_prepared.erase(ready);
    } else {
        effect = newSoundEffect(path);
    }
    if (effect->status() == QSoundEffect::Error) { // known already: not a wave file
        effect->deleteLater();
        playWithMediaPlayer(path);
        return;
    }
    m_sounds.emplace_back(effect);
    effect->play(); // a sound still loading plays once it is loaded
}

void MediaPlayback::playVideo(const QString& path, QWidget* display)
{
    endVideo(false);
    m_video = new QMediaPlayer(this);
    m_videoPath = path;
    const int serial = ++m_videoSerial;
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
    // Play waits for the video. Its end or its first failure is noted, the player's signals
    // are let go at once (a failure often comes twice: an invalid medium and an error), and
    // the rest runs from the event loop.
    QMediaPlayer* video = m_video;
    const auto ended = [this, video, serial](const QString& failure) {
        video->disconnect(this);
        QMetaObject::invokeMethod(
            this, [this, serial, failure] { videoEnded(serial, failure); }, Qt::QueuedConnection);
    };
    connect(m_video, &QMediaPlayer::mediaStatusChanged, this, [ended, path](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            ended(QString());
        else if (status == QMediaPlayer::InvalidMedia)
            ended(videoFailureReason(path, QMediaPlayer::FormatError));
    });
    connect(m_video, &QMediaPlayer::errorOccurred, this,
            [ended, path](QMediaPlayer::Error error, const QString&) { ended(videoFailureReason(path, error)); });
    m_video->setSource(fileUrl(path));
    m_video->play();
}

// From the event loop: the video that ended is still the one playing (a stop or another
// video may have come first). A failure is told once per file, then play goes on.
void MediaPlayback::videoEnded(int serial, const QString& failure)
{
    if (!m_video || serial != m_videoSerial)
        return;
    if (!failure.isEmpty() && !m_failedFiles.contains(m_videoPath)) {
        m_failedFiles.append(m_videoPath);
        const QString path = m_videoPath;
        emit videoFailed(QStringLiteral("Lumisona"),
                         QStringLiteral("No se pudo reproducir el archivo \"%1\".\n%2").arg(path, failure));
        if (!m_video || serial != m_videoSerial) // stopped while the message showed
            return;
    }
    endVideo(true);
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
    for (const QPointer<QObject>& p : m_sounds)
        if (p) {
            if (auto* player = qobject_cast<QMediaPlayer*>(p))
                player->stop();
            else if (auto* effect = qobject_cast<QSoundEffect*>(p))
                effect->stop();
            p->deleteLater();
        }
    m_sounds.clear();
    for (const auto& [path, p] : m_prepared)
        if (p)
            p->deleteLater();
    m_prepared.clear();
    endVideo(false);
    m_failedFiles.clear();
}

} // namespace lumisona::playback
