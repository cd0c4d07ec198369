/*
 * Gives each test its own settings file in a fresh temporary directory, with byte-exact writing
 * and reading. write makes the subfolder first, because the file's path lies one folder below the
 * directory. readFile returns the text "<missing>" for a file it cannot open, so a missing file
 * shows up as a readable mismatch.
 */
#include "SettingsFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace lumisona::core {

SettingsFiles::SettingsFiles() { EXPECT_TRUE(m_dir.isValid()); }

void SettingsFiles::write(const QByteArray& bytes) const
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile file(path());
    // A failed ASSERT here returns from write only, and the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray SettingsFiles::read() const { return readFile(path()); }

QByteArray SettingsFiles::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

QByteArray regText(const QByteArray& valueLines)
{
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n" +
           valueLines;
}

} // namespace lumisona::core
