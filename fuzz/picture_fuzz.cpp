// Feeds arbitrary bytes to the picture reader (our check of bitmaps, then the platform's
// decoders): it must never crash or read out of bounds; a refusal says why.
#include "pictures/PictureFiles.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "picture_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QImage picture;
    const lumisona::core::Result decoded = lumisona::pictures::decodePicture(bytes, picture);
    // A picture, or a failure that says why: never both, never neither.
    if (picture.isNull() == decoded.ok() || (!decoded && decoded.text().isEmpty()))
        std::abort();
    return 0;
}
