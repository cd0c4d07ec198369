#pragma once

#include <QObject>
#include <QString>

#include <array>

class QMenu;
class QAction;

namespace lumisona::core {
class Preferences;
} // namespace lumisona::core

namespace lumisona::app {

// The four recent files at the end of the file menu, as the preferences keep them. Each
// item that is chosen is told by chosen(); empty ones are not shown.
class RecentFilesMenu : public QObject {
    Q_OBJECT
public:
    explicit RecentFilesMenu(core::Preferences& preferences, QObject* parent = nullptr);

    // Adds the four items to `menu`, where it stands.
    void addItemsTo(QMenu* menu);
    // `path` becomes the first recent file.
    void add(const QString& path);

signals:
    void chosen(const QString& path);

private:
    void show();

    core::Preferences& m_preferences;
    std::array<QAction*, 4> m_items{};
};

} // namespace lumisona::app
