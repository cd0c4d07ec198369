#pragma once

#include "core/MidiVocabulary.h"

#include <QWidget>

#include <array>

class QCheckBox;

namespace lumisona::midi {

class ChannelSetup;

// The main window's sixteen boxes "Color 1 :" .. "Color 16 :", a view of whether each
// channel is on. A click switches a channel, a right press plays that channel alone, a
// middle press mutes it.
class ChannelBoxes : public QWidget {
    Q_OBJECT
public:
    static constexpr int Channels = midi::Channels;
    explicit ChannelBoxes(ChannelSetup& channels, QWidget* parent = nullptr);
    // The statistics show each channel's share in its box's caption.
    void setCaptions(const QStringList& captions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showChannel(int channel);

    ChannelSetup& m_channels;
    std::array<QCheckBox*, Channels> m_boxes{};
};

} // namespace lumisona::midi
