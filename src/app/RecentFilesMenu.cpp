/*
 * Keeps four file-menu actions in step with the recent-file list held in the preferences: any
 * preference change rewrites their captions, and choosing one emits the path it holds. The actions
 * exist only after addItemsTo() has put them in a menu.
 */
#include "app/RecentFilesMenu.h"

#include "core/Preferences.h"
#include "pictures/RecentFiles.h"

#include <QAction>
#include <QMenu>

namespace lumisona::app {

RecentFilesMenu::RecentFilesMenu(core::Preferences& preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences)
{
    // Every change to the preferences refreshes the items, whichever value changed.
    connect(&m_preferences, &core::Preferences::changed, this, &RecentFilesMenu::show);
}

void RecentFilesMenu::addItemsTo(QMenu* menu)
{
    for (int i = 0; i < int(m_items.size()); ++i) {
        QAction* recent = menu->addAction(QString());
        recent->setObjectName(QStringLiteral("recentFile%1Action").arg(i + 1));
        recent->setVisible(false);
        // The path is read from the action's data when it fires, so it is whatever show() stored
        // last.
        connect(recent, &QAction::triggered, this, [this, recent] { emit chosen(recent->data().toString()); });
        m_items[std::size_t(i)] = recent;
    }
    show();
}

void RecentFilesMenu::add(const QString& path)
{
    // The list is edited as a copy and stored back whole through set().
    std::array<QString, 4> recent = m_preferences.values().recentFiles;
    pictures::addRecentFile(recent, path);
    m_preferences.set(&core::SettingsValues::recentFiles, recent);
}

void RecentFilesMenu::show()
{
    const std::array<QString, 4>& paths = m_preferences.values().recentFiles;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        QAction* item = m_items[i];
        // Until addItemsTo() runs, all four slots are null and nothing is updated.
        if (!item)
            continue;
        // The path is the caption as it stands: no accelerator is taken from it.
        QString caption = paths[i];
        item->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The data keeps the path without the doubled ampersands, so chosen() reports the real
        // file name.
        item->setData(paths[i]);
        item->setVisible(!paths[i].isEmpty());
    }
}

} // namespace lumisona::app
