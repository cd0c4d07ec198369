#include "midi/system/fluidsynth/FluidSynthDevice.h"

#include "core/ThreadRole.h"

#include <fluidsynth.h>
#include <glib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <cmath>
#include <mutex>

namespace lumisona::midi {

namespace {

Q_LOGGING_CATEGORY(lcSynth, "lumisona.synth", QtCriticalMsg)

constexpr const char* SampleRateKey = "synth.sample-rate";
constexpr const char* ThreadSafeApiKey = "synth.threadsafe-api";
constexpr const char* ReverbKey = "synth.reverb.active";
constexpr const char* ChorusKey = "synth.chorus.active";
constexpr const char* GainKey = "synth.gain";
constexpr const char* AudioDriverKey = "audio.driver";

void forwardLog(int level, const char* message, void*)
{
    if (level <= FLUID_WARN)
        qCWarning(lcSynth, "%s", message);
    else
        qCDebug(lcSynth, "%s", message);
}

// FluidSynth hands a file its own loader refused to libinstpatch, which complains about
// it through GLib's log; while a thread loads a SoundFont, what that thread logs through
// GLib goes where FluidSynth's log goes. The handler is installed once for the process and
// never swapped: loads run on several threads at once (the synthesizer's, a conversion's),
// and taking turns at GLib's one default handler would leave the wrong one in place.
thread_local bool t_loadingSoundFont = false;
std::atomic<GLogFunc> g_previousGLibHandler{nullptr};

void routeGLibLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (t_loadingSoundFont)
        qCDebug(lcSynth, "%s: %s", domain ? domain : "glib", message);
    else if (const GLogFunc previous = g_previousGLibHandler.load())
        previous(domain, level, message, nullptr);
    else
        g_log_default_handler(domain, level, message, nullptr);
}

class SoundFontLoadLog {
public:
    SoundFontLoadLog() : m_was(t_loadingSoundFont) { t_loadingSoundFont = true; }
    ~SoundFontLoadLog() { t_loadingSoundFont = m_was; }
    SoundFontLoadLog(const SoundFontLoadLog&) = delete;
    SoundFontLoadLog& operator=(const SoundFontLoadLog&) = delete;

private:
    bool m_was;
};

void collectOption(void* data, const char*, const char* option)
{
    static_cast<QStringList*>(data)->append(QString::fromUtf8(option));
}

bool soundDevicesPresent()
{
#ifdef Q_OS_LINUX
    return QFileInfo(QStringLiteral("/dev/snd")).isDir();
#else
    return true;
#endif
}

} // namespace

void routeFluidSynthLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, forwardLog, nullptr);
        // Whatever handled GLib's log before goes on handling it outside SoundFont loads.
        const GLogFunc previous = g_log_set_default_handler(routeGLibLog, nullptr);
        g_previousGLibHandler.store(previous == routeGLibLog ? nullptr : previous);
    });
}

MidiResult FluidSynthDevice::open(const SynthesizerOptions& options, std::unique_ptr<FluidSynthDevice>& device)
{
    routeFluidSynthLog();
    std::unique_ptr<FluidSynthDevice> created(new FluidSynthDevice);
    if (MidiResult result = created->createSynth(options); result != MidiResult::Ok)
        return result;
    if (MidiResult result = created->loadSoundFont(options); result != MidiResult::Ok)
        return result;
    device = std::move(created);
    return MidiResult::Ok;
}

FluidSynthDevice::~FluidSynthDevice()
{
    // The audio thread reads the synth, the synth reads the settings.
    if (m_driver)
        delete_fluid_audio_driver(m_driver);
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

MidiResult FluidSynthDevice::createSynth(const SynthesizerOptions& options)
{
    m_settings = new_fluid_settings();
    if (!m_settings)
        return MidiResult::NoMemory;
    if (fluid_settings_setnum(m_settings, SampleRateKey, options.sampleRate) != FLUID_OK)
        return MidiResult::InvalidParam;
    // While the audio thread renders, every message reaches FluidSynth through it; senders
    // call it themselves only while rendering starts or ends, or when its queue is full: the
    // API's lock orders those calls, and is not contended otherwise.
    fluid_settings_setint(m_settings, ThreadSafeApiKey, 1);
    fluid_settings_setint(m_settings, ReverbKey, options.effects ? 1 : 0);
    fluid_settings_setint(m_settings, ChorusKey, options.effects ? 1 : 0);
    fluid_settings_setnum(m_settings, GainKey, options.gain);
    m_synth = new_fluid_synth(m_settings);
    if (!m_synth)
        return MidiResult::NoMemory;
    fluid_settings_getnum(m_settings, SampleRateKey, &m_sampleRate);
    m_audioDrivers = options.audioDrivers.isEmpty() ? audioDriverCandidates() : options.audioDrivers;
    return MidiResult::Ok;
}

MidiResult FluidSynthDevice::loadSoundFont(const SynthesizerOptions& options)
{
    const QString path = options.soundFont.isEmpty() ? findSoundFont(options.soundFontFolder) : options.soundFont;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return MidiResult::NoSoundFont;
    const SoundFontLoadLog quiet;
    if (fluid_synth_sfload(m_synth, QFile::encodeName(path).constData(), 1) == FLUID_FAILED)
        return MidiResult::NoSoundFont;
    m_soundFontPath = path;
    return MidiResult::Ok;
}

MidiResult FluidSynthDevice::startAudio(RenderFunction render)
{
    if (m_driver)
        return MidiResult::Allocated;
    m_render = std::move(render);
    for (const QString& name : m_audioDrivers) {
        if (tryAudioDriver(name)) {
            m_audioDriverName = name;
            return MidiResult::Ok;
        }
    }
    m_render = nullptr;
    return MidiResult::NoAudioOutput;
}

void FluidSynthDevice::stopAudio()
{
    if (!m_driver)
        return;
    delete_fluid_audio_driver(m_driver);
    m_driver = nullptr;
    m_render = nullptr;
    m_audioDriverName.clear();
}

std::int64_t FluidSynthDevice::driverBufferMicros() const
{
    if (!m_driver || m_sampleRate <= 0)
        return 0;
    int periodSize = 0;
    int periods = 0;
    if (fluid_settings_getint(m_settings, "audio.period-size", &periodSize) != FLUID_OK ||
        fluid_settings_getint(m_settings, "audio.periods", &periods) != FLUID_OK)
        return 0;
    return std::llround(double(periodSize) * periods * 1e6 / m_sampleRate);
}

bool FluidSynthDevice::tryAudioDriver(const QString& name)
{
    if (fluid_settings_setstr(m_settings, AudioDriverKey, name.toUtf8().constData()) != FLUID_OK)
        return false;
    m_driver = new_fluid_audio_driver2(m_settings, renderTrampoline, this);
    return m_driver != nullptr;
}

int FluidSynthDevice::renderTrampoline(void* data, int frames, int, float*[], int nout, float* out[]) noexcept
{
    // FluidSynth's audio thread, from C: nothing may unwind into it.
    core::sayThreadRole(core::ThreadRole::Audio);
    // Every driver we use hands over at least a stereo pair, already zeroed.
    if (nout < 2)
        return FLUID_FAILED;
    static_cast<FluidSynthDevice*>(data)->m_render(frames, out[0], out[1]);
    return FLUID_OK;
}

QStringList audioDriverCandidates()
{
    routeFluidSynthLog();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings)
        return {};
    QStringList builtIn;
    fluid_settings_foreach_option(settings, AudioDriverKey, &builtIn, collectOption);
    char* current = nullptr;
    QString defaultDriver;
    if (fluid_settings_dupstr(settings, AudioDriverKey, &current) == FLUID_OK && current) {
        defaultDriver = QString::fromUtf8(current);
        fluid_free(current);
    }
    delete_fluid_settings(settings);
    return audioDriverCandidates(builtIn, defaultDriver, soundDevicesPresent());
}

QStringList audioDriverCandidates(const QStringList& builtIn, const QString& defaultDriver, bool soundDevicesPresent)
{
    const QString alsa = QStringLiteral("alsa");
    QStringList candidates;
    for (const QString& name : {defaultDriver, QStringLiteral("pulseaudio"), QStringLiteral("pipewire"), alsa}) {
        if (!builtIn.contains(name) || candidates.contains(name))
            continue;
        if (name == alsa && !soundDevicesPresent)
            continue;
        candidates.append(name);
    }
    return candidates;
}

} // namespace lumisona::midi
