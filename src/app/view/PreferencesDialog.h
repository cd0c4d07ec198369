#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace lumisona::core {
class Preferences;
} // namespace lumisona::core

namespace lumisona::ui {
class UpDown;
} // namespace lumisona::ui

namespace lumisona::app {

// "Preferencias": a view of the user's preferences. Every change takes effect at once: a
// control writes its value into Preferences and everything that follows a preference
// listens there; "OK" only hides the window.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(core::Preferences& preferences, QWidget* parent = nullptr);

signals:
    // The main window is disabled while the preferences show.
    void shownChanged(bool shown);

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QGroupBox* buildScrollGroup();
    QGroupBox* buildMidiFileGroup();
    QGroupBox* buildPasteGroup();
    QGroupBox* buildSoundingGroup();
    QGroupBox* buildDisplayGroup();
    QGroupBox* buildColourGroup();
    QGroupBox* buildRecordingGroup();
    QGroupBox* buildDirectoryGroup();
    void bindControls();
    // The controls show the preferences' values.
    void showValues();
    void polyphonyTyped();
    // "Banco de sonidos (SoundFont)": the automatic choice, the installed SoundFonts and
    // the chosen one, selected; "Otro archivo..." asks for one.
    void showSoundFonts(const QString& chosen);
    void soundFontPicked(int index);

    core::Preferences& m_preferences;
    QCheckBox* m_scrollWhenDrawingBox;
    QCheckBox* m_ignoreChannelsBox;
    QButtonGroup* m_pastePlaceGroup;
    QCheckBox* m_soundWhileDrawingBox;
    QCheckBox* m_soundWithMagnifierBox;
    QCheckBox* m_soundWhileSelectingBox;
    QCheckBox* m_soundWhileDrawingInMagnifierBox;
    QCheckBox* m_showNoteBox;
    QCheckBox* m_showColumnPositionBox;
    QCheckBox* m_magnifierGridBox;
    QSlider* m_positionLifetimeSlider;
    QButtonGroup* m_rainbowGroup;
    ui::UpDown* m_polyphonyUpDown;
    QLineEdit* m_polyphonyEdit;
    QSpinBox* m_synthGainSpin = nullptr;
    QComboBox* m_soundFontCombo = nullptr;
    QSpinBox* m_antiColourChannelSpin;
    QCheckBox* m_allowSaturationZeroBox;
    QCheckBox* m_useMidiChannelBox;
    QCheckBox* m_programInstrumentsBox;
    QLineEdit* m_midiFolderEdit;
    QLineEdit* m_pictureFolderEdit;
    QLineEdit* m_templateFolderEdit;
    QCheckBox* m_saveOnExitBox;
    QPushButton* m_okButton;
};

} // namespace lumisona::app
