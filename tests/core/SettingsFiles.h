#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace lumisona::core {

// A settings file in a directory of its own that disappears after the test.
class SettingsFiles {
public:
    SettingsFiles();

    QString dir() const { return m_dir.path(); }
    QString path() const { return m_dir.filePath(QStringLiteral("Lumisona/settings.reg")); }

    void write(const QByteArray& bytes) const;
    QByteArray read() const;
    static QByteArray readFile(const QString& path);

private:
    QTemporaryDir m_dir;
};

// The text of a settings file with the given value lines after the header and key line.
QByteArray regText(const QByteArray& valueLines);

} // namespace lumisona::core
