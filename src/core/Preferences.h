#pragma once

#include "core/Result.h"
#include "core/SettingsValues.h"

#include <QObject>
#include <QString>

#include <optional>

namespace lumisona::core {

// The user's preferences and everything else the program keeps between runs, with the
// rules derived from them. Windows are views of this object: a control writes its value
// here and follows changed(); the command line reads the same object, so a rule such as
// the polyphony limit is decided once.
//
// Threading: user-interface thread only.
class Preferences : public QObject {
    Q_OBJECT
public:
    // The polyphony control's top position, shown as "inf": no limit.
    static constexpr int PolyphonyUnlimitedPosition = 65;
    // A limit no column reaches: all 128 notes sound.
    static constexpr int UnlimitedPolyphony = 128;
    // The position message's lifetime slider at its end: shown for ever ("infinito").
    static constexpr int PositionLabelForever = 11;

    explicit Preferences(QObject* parent = nullptr);

    const SettingsValues& values() const { return m_values; }
    // Every value at once (the settings just loaded); changed() once.
    void replace(const SettingsValues& values);
    // One value; changed() when it is really another.
    template <typename Field, typename Value>
    void set(Field SettingsValues::*field, const Value& value)
    {
        if (m_values.*field == Field(value))
            return;
        m_values.*field = Field(value);
        emit changed();
    }

    // "Usa la lupa" under "Tocar notas cuando...": for this run only, never stored.
    bool soundWithMagnifier() const { return m_soundWithMagnifier; }
    // The last load found no settings file: the program's first start.
    bool firstRun() const { return m_firstRun; }
    void setSoundWithMagnifier(bool on);

    // Reads the settings file; values read before a failure stay, the rest keep their
    // defaults. changed() either way. A failure's text gives every line and value that went
    // wrong (a first run, with no file yet, is no failure).
    Result load(const QString& path);
    // Writes the settings file (see saveSettingsFile).
    Result save(const QString& path) const;

    // Notes a column sounds at most: a number the user typed in this run, else the
    // control's position, or UnlimitedPolyphony at its "inf" position (and for a stored
    // position that is not one of the control's).
    int polyphonyLimit() const;
    static int polyphonyLimitOf(int position);
    // The polyphony control's arrows (or a stored value): the limit follows the position.
    void setPolyphonyPosition(int position);
    // A number typed into the polyphony field: it is the limit for this run, and the
    // control goes to the nearest of its positions (which is what is stored).
    void setTypedPolyphony(int limit);
    bool polyphonyTyped() const { return m_typedPolyphony.has_value(); }
    // The lowest saturation the colour sliders allow.
    int saturationMinimum() const { return m_values.allowSaturationZero ? 0 : 6; }
    // How long the position message shows; forever when positionLabelExpires() is false.
    int positionLabelMillis() const { return m_values.positionLabelLifetime * 1000; }
    bool positionLabelExpires() const { return m_values.positionLabelLifetime < PositionLabelForever; }
    // The built-in synthesizer's gain (the stored value is in hundredths).
    double synthesizerGain() const { return m_values.synthGain / 100.0; }
    // "Donde Pegar": at the left edge of the window rather than at the play pointer.
    bool pasteAtWindow() const { return m_values.whereToPaste == 1; }
    // The folder holding "Plantillas": the stored one, or the templates installed with the
    // program (`installedFolder`) when none is stored.
    QString templatesPath(const QString& installedFolder) const;

signals:
    void changed();

private:
    void keepInRange();

    SettingsValues m_values;
    bool m_firstRun = false;
    bool m_soundWithMagnifier = false;
    std::optional<int> m_typedPolyphony;
};

} // namespace lumisona::core
