// Feeds arbitrary bytes to the settings reader: it must never crash or read out of bounds,
// a rejected file must leave nothing behind, and whatever it reads must be written back as
// a file that reads again to the very same values, less the damaged ones.
#include "core/SettingsStore.h"
#include "core/SettingsValues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lumisona::core::SettingsStore store;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const lumisona::core::SettingsStoreResult parsed = store.parse(input);
    if (!parsed.ok() && parsed.status != lumisona::core::SettingsStoreStatus::Damaged) {
        if (!store.values().isEmpty())
            std::abort();
        return 0;
    }

    lumisona::core::SettingsValues values;
    lumisona::core::loadSettingsValues(store, values);

    QByteArray written;
    if (!store.serialize(written).ok())
        return 0; // too big once written out: the store refuses to save it, as it should
    QList<lumisona::core::SettingsValue> kept;
    for (const lumisona::core::SettingsValue& v : store.values())
        if (v.kind != lumisona::core::SettingsKind::Damaged)
            kept.append(v);
    lumisona::core::SettingsStore reread;
    if (!reread.parse(written).ok() || reread.values() != kept)
        std::abort();
    return 0;
}
