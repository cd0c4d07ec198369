#include "app/LumisonaApp.h"

#include "app/Messages.h"
#include "app/TForm1.h"
#include "app/TForm6.h"
#include "midi/ChannelBoxes.h"
#include "midi/MidiPorts.h"
#include "midi/TMididevices.h"
#include "midi/TSelInst.h"

#include <QCheckBox>

LumisonaApp::LumisonaApp(MidiSystem& midi, QString settingsPath)
    : m_midi(midi), m_settingsPath(std::move(settingsPath))
{
}

LumisonaApp::~LumisonaApp()
{
    // Windows go before the main window, which owns the MIDI ports they point at.
    m_selInst.reset();
    m_form6.reset();
    m_mididevices.reset();
    m_form1.reset();
}

void LumisonaApp::createWindows()
{
    m_form1 = std::make_unique<TForm1>(m_midi);
    m_mididevices = std::make_unique<TMididevices>(m_form1->ports(), m_form1.get());
    // Without a parent, so that disabling the main window while it shows leaves it usable.
    m_form6 = std::make_unique<TForm6>();
    m_form1->setPreferences(m_form6.get());
    m_selInst = std::make_unique<TSelInst>(m_form1->ports(), *m_mididevices, m_form1.get());
    connectWindows();
    m_selInst->FormCreate([this] { LoadSettings(); });
}

void LumisonaApp::connectWindows()
{
    TForm1* main = m_form1.get();
    TSelInst* inst = m_selInst.get();
    TForm6* prefs = m_form6.get();
    main->showInstruments = [inst] { inst->show(); };
    inst->mirrorEnable = [main](int c, bool on) { main->channelBoxes()->setChannel(c, on); };
    inst->colourChannelBox = [main](int c, const QColor& colour) { main->channelBoxes()->setChannelColour(c, colour); };
    main->channelBoxes()->channelChanged = [inst](int c, bool on) { inst->enableBoxes[std::size_t(c)]->setChecked(on); };
    inst->sendInstruments = [prefs] { return prefs->sendinst->isChecked(); };
    inst->sendTempo = [main] { main->TrackBar2Change(); };
    m_mididevices->sendTempo = [main] { main->TrackBar2Change(); };
    m_mididevices->checkOutdevs = [inst] { inst->CheckOutdevs(); };
}

void LumisonaApp::LoadSettings()
{
    const SettingsLoadResult result = loadSettingsFile(m_settingsPath, m_values);
    // Values read before a failure stay; the windows show them either way.
    m_form1->applySettings(m_values);
    m_form6->applySettings(m_values);
    m_selInst->setPercussion(m_values.channel10Drum, m_values.channel16Drum);
    if (!result.ok())
        showMessage(settingsFailureTitle(), settingsFailureText(), MsgButtons::Ok, 0, MsgIcon::Error);
    // The dependent state follows the controls even after a failed load, so that, say, a
    // grey point plays on the channel the preferences show.
    applyLoadedState();
}

void LumisonaApp::applyLoadedState()
{
    m_form1->checkBackgroundItem();
    m_form6->SpinEdit1Change();
    m_form6->CheckBox2Click();
    m_form6->TrackBar1Change();
    m_form6->showPolyphonyPosition();
}

void LumisonaApp::InitMainWindow() { m_form1->InitMainWindow(); }

bool LumisonaApp::SaveSettings()
{
    SettingsValues values = m_values;
    m_form1->collectSettings(values);
    m_form6->collectSettings(values);
    values.channel10Drum = m_selInst->CheckBox1->isChecked();
    values.channel16Drum = m_selInst->CheckBox2->isChecked();
    const SettingsStoreResult result = saveSettingsFile(m_settingsPath, values);
    if (result.ok())
        return true;
    showMessage(QStringLiteral("Oops!"),
                QStringLiteral("No se pudieron guardar las preferencias.\n%1").arg(result.reason), MsgButtons::Ok, 0,
                MsgIcon::Error);
    return false;
}
