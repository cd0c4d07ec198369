#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class UpDown;
struct SettingsValues;

// "Preferencias": the user's options. Every change takes effect at once through the
// signals below; "OK" only hides the window.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget* parent = nullptr);

    void applySettings(const SettingsValues& values);
    void collectSettings(SettingsValues& values) const;
    // After the settings are loaded: tells everything that follows a preference, so the
    // program acts on the controls' state even after a failed load.
    void announceLoadedState();

    int polyphonyLimit() const { return m_polyphonyLimit; }
    // "Volumen del sintetizador interno", in hundredths of the synthesizer's gain.
    int synthGain() const;
    // "Directorio MIDI": where the MIDI file dialogs start.
    QString midiFolder() const;
    // "Ignorar canales 11 .. 16,": MIDI files are read without the note-ons of those channels.
    bool ignoreChannels11To16() const;
    // "Canal para anti-colores", 1..16; a picture's settings row sets it.
    int antiColourChannel() const;
    // "Directorio de Dibujos": where the picture dialogs start.
    QString pictureFolder() const;
    // "Ruta de la Plantillas"; empty for the templates installed with the program.
    QString templateFolder() const;
    void setAntiColourChannel(int channel);
    bool allowSaturationZero() const;
    bool programInstruments() const;
    // What painting reads: when notes sound, scrolling past the edge, the note readout,
    // the rainbow's way (0 "Aleatorio", 1 "Sequencial", 2 "Ping - Pong").
    bool soundWhileDrawing() const;
    bool soundWithMagnifier() const;
    bool soundWhileSelecting() const;
    bool soundWhileDrawingInMagnifier() const;
    bool scrollWhenDrawing() const;
    bool showNote() const;
    bool showColumnPosition() const;
    int rainbowMode() const;
    // "Donde Pegar": "Posicion de la ventana" rather than "Puntero de Posicion".
    bool pasteAtWindow() const;

signals:
    // The position message of the main window: shown for intervalMs, or for ever.
    void positionLabelLifetimeChanged(int intervalMs, bool expires);
    // The lowest saturation the main window's slider allows.
    void saturationMinimumChanged(int minimum);
    void magnifierGridChanged(bool shown);
    void programInstrumentsChanged(bool on);
    // Play sounds at most this many notes a column (128: no limit).
    void polyphonyLimitChanged(int limit);
    void synthGainChanged(int hundredths);
    // One of the painting preferences above changed.
    void paintingPreferencesChanged();
    // The main window is disabled while the preferences show.
    void shownChanged(bool shown);
    // "Usar información de Canal MIDI": received messages keep their channel.
    void useInputChannelChanged(bool on);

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

    void applyAntiColourChannel();
    void applySaturationFloor();
    void applyPositionLifetime();
    void polyphonyStepped();
    void polyphonyTyped();
    void enableSoundBoxes();
    void showPolyphonyPosition();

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
    UpDown* m_polyphonyUpDown;
    QLineEdit* m_polyphonyEdit;
    QSpinBox* m_synthGainSpin = nullptr;
    QSpinBox* m_antiColourChannelSpin;
    QCheckBox* m_allowSaturationZeroBox;
    QCheckBox* m_useBackgroundBox;
    QCheckBox* m_useMidiChannelBox;
    QCheckBox* m_programInstrumentsBox;
    QLineEdit* m_midiFolderEdit;
    QLineEdit* m_pictureFolderEdit;
    QLineEdit* m_templateFolderEdit;
    QCheckBox* m_saveOnExitBox;
    QPushButton* m_okButton;

    int m_polyphonyLimit = 32;
};
