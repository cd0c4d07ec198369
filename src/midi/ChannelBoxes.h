#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;

// The main window's sixteen boxes "Color 1 :" .. "Color 16 :" (CheckBox9..CheckBox24):
// they mirror the channels' on/off boxes of the instruments window. A right press plays
// that channel alone, a middle press mutes it.
class ChannelBoxes : public QWidget {
    Q_OBJECT
public:
    static constexpr int Channels = 16;
    explicit ChannelBoxes(QWidget* parent = nullptr);

    QCheckBox* box(int channel) const { return m_boxes[std::size_t(channel)]; }
    // Set from the instruments window; does not echo back.
    void setChannel(int channel, bool on);
    void setChannelColour(int channel, const QColor& colour);

    void CheckBox9Click(int channel);
    void CheckBox9MouseDown(int channel, Qt::MouseButton button);

    // Told when the user changes a channel here.
    std::function<void(int channel, bool on)> channelChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QCheckBox*, Channels> m_boxes{};
};
