#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumisona::events {

class SpecialEventList;

// "InsertEvent": one special event made by hand, at the column play is at. The numbers
// typed become the event's message on the channel of the channel slider; a sound or video
// event takes a file instead.
class InsertEventDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertEventDialog(SpecialEventList& events, QWidget* parent = nullptr);

    // Where the event goes and on which channel, asked when "Insertar evento" is pressed.
    void setPlace(std::function<int()> column, std::function<int()> channel);
    // The file chooser of "Buscar" (a test gives its own): the starting kind (5 sound,
    // 6 video) in, the chosen file and the kind its filter stands for out.
    using FileChooser = std::function<std::optional<std::pair<QString, int>>(int kind)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void selectKind(int kind);
    int kind() const;
    // The message of the kind from the numbers, or nothing (and the box that says why).
    std::optional<std::uint32_t> message(int channel) const;
    // "Insertar evento": inserts and closes; false (dialog open) when nothing was inserted.
    bool insertEvent();

signals:
    // An event was inserted: the markers are to be drawn again.
    void inserted();

private:
    void showFieldsOfKind();
    void correctPitch(const QString& text);
    void browse();

    SpecialEventList& m_events;
    QButtonGroup* m_kinds;
    QLineEdit* m_firstData;
    QLineEdit* m_secondData;
    QLineEdit* m_pitch;
    QLineEdit* m_fileName;
    QPushButton* m_browse;
    QLabel* m_firstLabel;
    QLabel* m_secondLabel;
    QLabel* m_parametersLabel;
    QLabel* m_pitchLabel;
    QLabel* m_fileLabel;
    std::function<int()> m_column;
    std::function<int()> m_channel;
    FileChooser m_chooseFile;
};

} // namespace lumisona::events
