#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

namespace lumisona::core {

// The kinds a stored value can have. Other is any registry kind the program never writes
// itself (an expandable string, a multi-string, ...): it is kept and written back byte for
// byte, and a reader that expects a number, bytes or text sees that the kind is wrong.
// Damaged: the value's line could not be read; its text says where and why. A damaged
// value is never written back.
enum class SettingsKind { Dword, Binary, String, Other, Damaged };

// A 32-bit value as the store keeps it in bytes: least significant byte first.
std::uint32_t dwordFromBytes(const QByteArray& fourBytes);
QByteArray bytesOfDword(std::uint32_t value);

struct SettingsValue {
    QString name;
    SettingsKind kind = SettingsKind::Dword;
    std::uint32_t dword = 0;     // Dword
    QByteArray bytes;            // Binary and Other
    QString text;                // String; Damaged: the line number and what is wrong
    std::uint32_t otherType = 0; // Other: the registry type number N of "hex(N):"

    bool operator==(const SettingsValue&) const = default;
};

// Corrupt: nothing of the file could be used (not text, not our key). Damaged: some lines
// could not be read; the others were.
enum class SettingsStoreStatus { Ok, NotFound, Corrupt, Damaged, ReadFailed, WriteFailed };

struct SettingsStoreResult {
    SettingsStoreStatus status = SettingsStoreStatus::Ok;
    QString reason; // Spanish, ready to show to the user; empty when all went well

    bool ok() const { return status == SettingsStoreStatus::Ok; }
};

// The per-user settings file: one key of named, typed values, kept as a registry export
// text so the kinds are explicit and a person can read and edit it.
//
// Names compare without case; a value keeps the spelling it was first stored with.
// The file is always written whole and atomically. A file that exists but cannot be used
// whole (damaged or unreadable) is never overwritten: the next save first moves it aside
// to the first free corruptCopyPath(), so whatever the user had in it is still there,
// also when an earlier damaged file was kept already.
class SettingsStore {
public:
    // Limits of what the store reads and writes. Anything longer is damage, not settings;
    // the writer refuses what the reader would refuse, so a save never produces a file
    // that the next start-up throws away.
    static constexpr qsizetype kMaxFileBytes = 1 << 20;
    static constexpr qsizetype kMaxNameChars = 16383;
    static constexpr qsizetype kMaxStringChars = 32767;
    static constexpr qsizetype kMaxBinaryBytes = 65536;

    SettingsStore() = default; // in memory only: load() and save() have no file to use
    explicit SettingsStore(QString path);

    // $XDG_CONFIG_HOME/Lumisona/settings.reg, ~/.config when the variable is not set.
    static QString defaultPath();
    // Where a damaged file is kept: settings.reg.corrupt, then .corrupt.1, .corrupt.2, ...
    static QString corruptCopyPath(const QString& path, int copy = 0);

    const QString& path() const { return m_path; }

    // Replaces the values by the file's. A missing file is NotFound and leaves the store
    // empty; so does a Corrupt one. A Damaged one keeps every line that could be read; a
    // damaged line whose name could be read is there as a value of kind Damaged, one whose
    // name could not is skipped. The result's reason names every damaged line.
    SettingsStoreResult load();
    // Writes every value. On failure the previous file is left as it was.
    SettingsStoreResult save();

    // The file format on its own, for load() and save() and for checking outside input.
    SettingsStoreResult parse(const QByteArray& fileBytes);
    SettingsStoreResult serialize(QByteArray& fileBytes) const;

    const SettingsValue* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
    const QList<SettingsValue>& values() const { return m_values; }

    void setDword(const QString& name, std::uint32_t value);
    void setBinary(const QString& name, const QByteArray& bytes);
    void setString(const QString& name, const QString& text);
    void clear();
    // For a file that reads but cannot be used whole: the next save moves it aside first,
    // as it does with a damaged one.
    void keepFileAsideOnSave() { m_unusableFileOnDisk = true; }

private:
    void set(SettingsValue value);
    SettingsStoreResult readFailure(const QString& why) const;
    SettingsStoreResult keepUnusableFileAside();
    SettingsStoreResult writeAtomically(const QByteArray& fileBytes);

    QString m_path;
    QList<SettingsValue> m_values;
    QHash<QString, qsizetype> m_index; // case-folded name -> position in m_values
    bool m_unusableFileOnDisk = false;
};

} // namespace lumisona::core
