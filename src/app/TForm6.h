#pragma once

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class UpDown;
struct SettingsValues;

// "Preferencias": the user's options as plain controls that the rest of the program
// reads when it acts. Every change takes effect at once; "OK" only hides the window.
class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);

    void applySettings(const SettingsValues& values);
    void collectSettings(SettingsValues& values) const;

    // Handlers, also run by the settings load so dependent state follows loaded values.
    void SpinEdit1Change();
    void CheckBox2Click();
    void TrackBar1Change();
    void UpDown1Click();
    void Edit1Change();
    void CheckBox7Click();
    void CheckBox4Click();
    void Button1Click();
    // Shows the loaded polyphony position as text and makes it the limit.
    void showPolyphonyPosition();

    int polyphonyLimit() const { return m_polyphonyLimit; }
    bool allowSaturationZero() const;

    // Controls (names as the program's other windows read them).
    QCheckBox* CheckBox6;
    QCheckBox* CheckBox1;
    QButtonGroup* RadioGroup1;
    QCheckBox* CheckBox7;
    QCheckBox* CheckBox10;
    QCheckBox* CheckBox9;
    QCheckBox* CheckBox8;
    QCheckBox* CheckBox11;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QSlider* TrackBar1;
    QButtonGroup* RadioGroup2;
    UpDown* UpDown1;
    QLineEdit* Edit1;
    QSpinBox* SpinEdit1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox5;
    QCheckBox* MidiDecode;
    QCheckBox* sendinst;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QCheckBox* CheckBox12;
    QPushButton* Button1;

    // What the preferences drive elsewhere.
    std::function<void(int intervalMs, bool enabled)> positionLabelTimer; // Timer1 of the main window
    std::function<void(int minimum)> saturationMinimum;                   // main window saturation slider
    std::function<void()> gridChanged;                                    // magnifier grid
    std::function<void(bool shown)> shownChanged;                         // main window disabled while shown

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

    int m_polyphonyLimit = 32;
    bool m_settingPolyphonyText = false;
};
