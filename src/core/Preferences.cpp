/*
 * Holds the stored settings and the run-only state, and emits changed() whenever either really
 * changes. load() fills the values from the file, clamps them into the controls' ranges and
 * signals even after a failure. The polyphony limit is a number typed this run when there is one,
 * otherwise it follows the stored control position. Setting the position any other way drops the
 * typed number.
 */
#include "core/Preferences.h"

#include <algorithm>

namespace lumisona::core {

Preferences::Preferences(QObject* parent) : QObject(parent) {}

void Preferences::replace(const SettingsValues& values)
{
    // A different stored position makes the typed limit stale; an equal one keeps it.
    if (values.polyphonyPosition != m_values.polyphonyPosition)
        m_typedPolyphony.reset();
    m_values = values;
    emit changed();
}

void Preferences::setSoundWithMagnifier(bool on)
{
    if (m_soundWithMagnifier == on)
        return;
    m_soundWithMagnifier = on;
    emit changed();
}

Result Preferences::load(const QString& path)
{
    // Forgotten first, so after loading the limit follows the loaded position.
    m_typedPolyphony.reset();
    const SettingsLoadResult result = loadSettingsFile(path, m_values);
    m_firstRun = result.status == SettingsLoadStatus::FirstRun;
    // Runs even after a failure, because values read before it stay.
    keepInRange();
    emit changed();
    if (result.ok())
        return {};
    return Result::failed(settingsFailureTitle(), result.reason.isEmpty() ? settingsFailureText() : result.reason);
}

Result Preferences::save(const QString& path) const
{
    const SettingsStoreResult result = saveSettingsFile(path, m_values);
    if (result.ok())
        return {};
    return Result::failed(QStringLiteral("Oops!"),
                          QStringLiteral("No se pudieron guardar las preferencias.\n%1").arg(result.reason));
}

// What a hand-edited or damaged file holds is brought within what the controls can show, so
// the program never acts on a value the preferences window does not show.
void Preferences::keepInRange()
{
    const SettingsValues defaults;
    SettingsValues& v = m_values;
    v.positionLabelLifetime = std::clamp(v.positionLabelLifetime, 1, int(PositionLabelForever));
    // Example: a stored 0 becomes 1, and 90 becomes 65, the unlimited position.
    v.polyphonyPosition = std::int16_t(std::clamp(int(v.polyphonyPosition), 1, int(PolyphonyUnlimitedPosition)));
    v.antiColourChannel = std::clamp(v.antiColourChannel, 1, 16);
    if (v.rainbowMode < 0 || v.rainbowMode > 2)
        v.rainbowMode = defaults.rainbowMode;
    if (v.whereToPaste < 0 || v.whereToPaste > 1)
        v.whereToPaste = defaults.whereToPaste;
}

int Preferences::polyphonyLimitOf(int position)
{
    // Positions 1 to 64 are limits themselves; 0, negatives and anything from 65 up mean
    // UnlimitedPolyphony.
    return position >= PolyphonyUnlimitedPosition || position <= 0 ? UnlimitedPolyphony : position;
}

int Preferences::polyphonyLimit() const
{
    return m_typedPolyphony ? *m_typedPolyphony : polyphonyLimitOf(m_values.polyphonyPosition);
}

void Preferences::setPolyphonyPosition(int position)
{
    // Goes on at the same position while a typed limit is active, so pressing the arrows drops it.
    if (!m_typedPolyphony && m_values.polyphonyPosition == position)
        return;
    m_typedPolyphony.reset();
    m_values.polyphonyPosition = std::int16_t(position);
    emit changed();
}

void Preferences::setTypedPolyphony(int limit)
{
    m_typedPolyphony = limit;
    // Example: typing 200 keeps 200 as this run's limit but stores position 65.
    m_values.polyphonyPosition = std::int16_t(std::clamp(limit, 1, int(PolyphonyUnlimitedPosition)));
    emit changed();
}

QString Preferences::templatesPath(const QString& installedFolder) const
{
    return m_values.templateFolder.isEmpty() ? installedFolder : m_values.templateFolder;
}

} // namespace lumisona::core
