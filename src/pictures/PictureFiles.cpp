/*
 * Moves pictures between files and the score canvas. A save picks the format from the file name's
 * extension, builds the whole file in memory, metafiles through the Metafile codec and the rest
 * through QImageWriter, and hands it to writeWholeFile. A load reads the whole file, sends
 * metafiles to readMetafile, checks files beginning "BM" with bitmapProblem before the image
 * reader decodes them, and refuses sizes over about a gigabyte. The canvas's settings row keeps
 * playback settings one value per pixel: writeSettingsRow writes them, and readSettingsRow reads
 * them back, dropping each value outside its range.
 */
#include "pictures/PictureFiles.h"

#include "core/FileWriting.h"

#include "pictures/Metafile.h"

#include "canvas/ScoreCanvas.h"
#include "core/ColourValue.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace lumisona::pictures {

namespace {

// Each per-channel setting takes 16 consecutive columns from these starts: programs 2–17, pans
// 18–33, volumes 36–51, devices 52–67, output channels 68–83, enabled flags 84–99; tempo is column
// 0 and the anti-colour channel column 1.
constexpr int ProgramColumn = 2;
constexpr int PanColumn = 18;
constexpr int VolumeColumn = 36;
constexpr int DeviceColumn = 52;
constexpr int OutputChannelColumn = 68;
constexpr int EnabledColumn = 84;
// The time division, in a cell older readers leave alone, tagged so that whatever an older
// picture holds there is not taken for one: 'L' in the high byte, the division below it.
constexpr int DivisionColumn = 34;
// With division 96 the cell holds 0x4C0060.
constexpr std::uint32_t DivisionTag = 0x4C0000;
// Larger divisions are written as 144, and only 1 to 144 is read back.
constexpr std::uint32_t MaxDivision = 144;
constexpr int IconSize = 32;

// Inclusive range check returning the value as an int, or nothing; every caller passes
// non-negative bounds, where the casts keep the order. within(200, 0, 127) is nothing and
// within(127, 0, 127) is 127.
std::optional<int> within(std::uint32_t value, int low, int high)
{
    if (value < std::uint32_t(low) || value > std::uint32_t(high))
        return std::nullopt;
    return int(value);
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

} // namespace

void writeSettingsRow(canvas::ScoreCanvas& canvas, const SettingsRowValues& v)
{
    const int row = canvas::ScoreCanvas::SettingsRow;
    // Only the low 24 bits, the colour part of a pixel, are kept: a tempo of 12000 is stored as
    // 0x002EE0.
    const auto put = [&](int column, int value) { canvas.SetPixel(column, row, std::uint32_t(value) & 0x00FFFFFFu); };
    put(0, v.tempo);
    put(1, v.antiColourChannel);
    put(DivisionColumn, int(DivisionTag | std::min(v.timeDivision, MaxDivision)));
    for (int i = 0; i < 16; ++i) {
        const auto c = std::size_t(i);
        put(ProgramColumn + i, v.program[c]);
        put(PanColumn + i, v.pan[c]);
        put(VolumeColumn + i, v.volume[c]);
        put(DeviceColumn + i, v.device[c]);
        put(OutputChannelColumn + i, v.outputChannel[c]);
        // Stored inverted: 0 means enabled, 1 disabled.
        put(EnabledColumn + i, v.enabled[c] ? 0 : 1);
    }
}

SettingsRowRead readSettingsRow(const canvas::ScoreCanvas& canvas, int columns)
{
    const int row = canvas::ScoreCanvas::SettingsRow;
    const auto at = [&](int column) {
        // Columns past the given width read as InvalidColour instead of reading past the canvas.
        return column < columns ? canvas.GetPixel(column, row) : canvas::ScoreCanvas::InvalidColour;
    };
    SettingsRowRead r;
    r.tempo = within(at(0), 2000, 50000);
    // Without a tempo the slider can take, the bottom row holds no settings: a picture painted
    // elsewhere, black at the bottom, would otherwise silence every channel (volume 0).
    if (!r.tempo)
        return r;
    // Each later field is filled only when its value is in range; an out-of-range cell leaves that
    // one field empty while the others still read.
    r.antiColourChannel = within(at(1), 1, 16);
    // The low 16 bits are the division; both the tag and the range 1 to 144 must hold.
    if (const std::uint32_t division = at(DivisionColumn);
        (division & 0xFF0000) == DivisionTag && (division & 0xFFFF) >= 1 && (division & 0xFFFF) <= MaxDivision)
        r.timeDivision = division & 0xFFFF;
    for (int i = 0; i < 16; ++i) {
        const auto c = std::size_t(i);
        r.program[c] = within(at(ProgramColumn + i), 0, 127);
        r.pan[c] = within(at(PanColumn + i), 0, 127);
        r.volume[c] = within(at(VolumeColumn + i), 0, 127);
        r.device[c] = within(at(DeviceColumn + i), 0, 7);
        r.outputChannel[c] = within(at(OutputChannelColumn + i), 0, 15);
        // A flag other than 0 or 1 leaves r.enabled as it was constructed.
        if (const std::optional<int> disabled = within(at(EnabledColumn + i), 0, 1))
            r.enabled[c] = *disabled == 0;
    }
    return r;
}

PictureFormat pictureFormat(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Any case: "obra.Bmp" is a bitmap as much as "obra.bmp".
    const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    // With no dot, lastIndexOf gives -1 and mid(0) is the whole name, so without this check a file
    // called just "png" would pass as PNG; "obra.tar.bmp" still counts as a bitmap, by its last
    // dot.
    if (!name.contains(QLatin1Char('.')))
        return PictureFormat::Unknown;
    if (ext == QLatin1String("bmp"))
        return PictureFormat::Bitmap;
    if (ext == QLatin1String("png"))
        return PictureFormat::Png;
    if (ext == QLatin1String("ico"))
        return PictureFormat::Icon;
    if (ext == QLatin1String("emf"))
        return PictureFormat::EnhancedMetafile;
    if (ext == QLatin1String("wmf"))
        return PictureFormat::OldMetafile;
    return PictureFormat::Unknown;
}

core::Result savePictureFile(const QString& path, const canvas::ScoreCanvas& canvas)
{
    const PictureFormat format = pictureFormat(path);
    if (format == PictureFormat::Unknown)
        return core::Result::failed(
            core::ProblemKind::UnknownFormat,
            QStringLiteral("No se grabó %1: Lumisona guarda las imágenes como .bmp, .png, .ico, .emf o .wmf.")
                .arg(shown(path)));
    // Metafiles skip QImageWriter; writeEnhancedMetafile always returns bytes, so an empty result
    // here can only come from writeOldMetafile's 32767-column limit.
    if (format == PictureFormat::EnhancedMetafile || format == PictureFormat::OldMetafile) {
        const QByteArray bytes = format == PictureFormat::EnhancedMetafile ? writeEnhancedMetafile(canvas.image())
                                                                           : writeOldMetafile(canvas.image());
        if (bytes.isEmpty())
            return core::Result::failed(
                core::ProblemKind::TooLarge,
                QStringLiteral("No se grabó %1: un metarchivo .wmf no admite más de 32767 columnas.").arg(shown(path)));
        QString reason;
        if (core::writeWholeFile(path, bytes, reason))
            return {};
        return core::Result::failed(core::ProblemKind::FileNotWritten,
                                    QStringLiteral("No se pudo grabar la imagen %1.\n%2.").arg(shown(path), reason));
    }
    QImage picture;
    const char* writerFormat = "bmp";
    switch (format) {
    case PictureFormat::Bitmap:
        // RGB888 gives three bytes a pixel and no alpha channel.
        picture = canvas.image().convertToFormat(QImage::Format_RGB888);
        break;
    case PictureFormat::Png:
        picture = canvas.image().convertToFormat(QImage::Format_RGB888);
        writerFormat = "png";
        break;
    case PictureFormat::Icon:
        // The icon is the whole canvas scaled to 32 × 32, drawn over opaque black.
        picture = QImage(IconSize, IconSize, QImage::Format_ARGB32);
        picture.fill(Qt::black);
        QPainter(&picture).drawImage(QRect(0, 0, IconSize, IconSize), canvas.image());
        writerFormat = "ico";
        break;
    // These cases have already returned above.
    case PictureFormat::Unknown:
    case PictureFormat::EnhancedMetafile:
    case PictureFormat::OldMetafile:
        break;
    }
    // Made in memory first, so that the file is written whole or not at all.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, writerFormat);
    // A failure of the writer into memory is reported as lack of memory.
    if (!writer.write(picture))
        return core::Result::failed(
            core::ProblemKind::OutOfMemory,
            QStringLiteral("No se pudo grabar la imagen %1: no hay memoria para hacerla.").arg(shown(path)));
    QString reason;
    if (core::writeWholeFile(path, bytes, reason))
        return {};
    return core::Result::failed(core::ProblemKind::FileNotWritten,
                                QStringLiteral("No se pudo grabar la imagen %1.\n%2.").arg(shown(path), reason));
}

namespace {

// A palette index past the colours the file has.
bool indexOutside(int index, std::uint32_t colours) { return colours > 0 && std::uint32_t(index) >= colours; }

// Walks run-length encoded pixels (8 or 4 bits) without drawing: false when a run or a
// move leaves the picture or the data, or names a colour the palette does not have.
bool runLengthFits(const uchar* data, qsizetype size, int width, int height, int bits, std::uint32_t colours)
{
    qsizetype at = 0;
    int x = 0, y = 0;
    // In 8-bit data a run repeats one index; in 4-bit data a byte holds two indices that alternate
    // along the run, so a one-pixel run uses only the high nibble and only it must be in the
    // palette.
    const auto indicesFit = [&](int value, int count) {
        if (bits == 8)
            return !indexOutside(value, colours);
        return count == 1 ? !indexOutside(value >> 4, colours)
                          : !indexOutside(value >> 4, colours) && !indexOutside(value & 0x0F, colours);
    };
    // Pairs are read while both bytes remain; a trailing odd byte, or data that ends without an
    // end-of-picture code, is accepted.
    while (at + 1 < size) {
        const int count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            if (x + count > width || y >= height || !indicesFit(value, count))
                return false;
            x += count;
        } else if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            return true;
        } else if (value == 2) { // move
            // A move reads two more bytes, right and down offsets, and may reach the picture's
            // edge but not pass it.
            if (at + 1 >= size)
                return false;
            x += data[at];
            y += data[at + 1];
            at += 2;
            if (x > width || y > height)
                return false;
        } else { // a run of literal indices, padded to a word
            const int pixels = value;
            // Literal 4-bit indices pack two to a byte and the run is padded to an even byte
            // count: 5 pixels take 3 bytes, and 4 are skipped. For that last byte 2*i+1 < pixels
            // is 5 < 5, false, so only its high nibble is checked.
            const qsizetype bytes = bits == 8 ? pixels : (pixels + 1) / 2;
            if (x + pixels > width || y >= height || at + bytes > size)
                return false;
            for (qsizetype i = 0; i < bytes; ++i)
                if (!indicesFit(data[at + i], bits == 8 || 2 * i + 1 < pixels ? 2 : 1))
                    return false;
            x += pixels;
            at += bytes + (bytes & 1);
        }
    }
    return true;
}

// What is wrong with a Windows bitmap, in the program's words, or nothing. The picture
// loader underneath forgives much that other programs do not; a score must not come
// from a file that lies about itself.
// What the image reader could not do, in the program's words.
QString imageReadProblem(const QImageReader& reader)
{
    // UnknownError, and any value not listed, fall through to the general message below.
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("No es una imagen que Lumisona sepa leer");
    case QImageReader::InvalidDataError:
        return QStringLiteral("Los datos de la imagen están dañados o incompletos");
    case QImageReader::FileNotFoundError:
        return QStringLiteral("El archivo no existe");
    case QImageReader::DeviceError:
        return QStringLiteral("No se pudo leer el archivo");
    case QImageReader::UnknownError:
        break;
    }
    return QStringLiteral("La imagen no se pudo leer");
}

QString bitmapProblem(const QByteArray& file)
{
    const auto* b = reinterpret_cast<const uchar*>(file.constData());
    const qsizetype size = file.size();
    // 26 bytes hold the 14-byte file header and the smallest, 12-byte, info header, so the reads
    // below up to byte 25 lie inside the file.
    if (size < 26)
        return QStringLiteral("el archivo es demasiado corto.");
    const std::uint32_t declared = qFromLittleEndian<std::uint32_t>(b + 2);
    const std::uint32_t offset = qFromLittleEndian<std::uint32_t>(b + 10);
    const std::uint32_t headerSize = qFromLittleEndian<std::uint32_t>(b + 14);
    if (declared > std::uint64_t(size))
        return QStringLiteral("el archivo está incompleto o declara un tamaño que no tiene.");
    static const std::uint32_t knownHeaders[] = {12, 16, 40, 52, 56, 64, 108, 124};
    // Only known info-header sizes are accepted, and the header must fit after the file header, so
    // the fields up to byte 49 read for headers of 40 bytes or more lie inside the file.
    if (std::find(std::begin(knownHeaders), std::end(knownHeaders), headerSize) == std::end(knownHeaders) ||
        14 + std::uint64_t(headerSize) > std::uint64_t(size))
        return QStringLiteral("su cabecera no es de ningún tipo conocido.");
    std::int64_t width, height;
    int planes, bits;
    std::uint32_t compression = 0, imageSize = 0, colours = 0;
    std::int32_t xDensity = 0, yDensity = 0;
    // The 12-byte header has 16-bit width and height at bytes 18 and 20, the height signed; the
    // larger ones have 32-bit values at 18 and 22, and only those of 40 bytes or more add
    // compression, image size, densities and colour count.
    if (headerSize == 12) {
        width = qFromLittleEndian<std::uint16_t>(b + 18);
        height = qFromLittleEndian<std::int16_t>(b + 20);
        planes = qFromLittleEndian<std::uint16_t>(b + 22);
        bits = qFromLittleEndian<std::uint16_t>(b + 24);
    } else {
        width = qFromLittleEndian<std::int32_t>(b + 18);
        height = qFromLittleEndian<std::int32_t>(b + 22);
        planes = qFromLittleEndian<std::uint16_t>(b + 26);
        bits = qFromLittleEndian<std::uint16_t>(b + 28);
        if (headerSize >= 40) {
            compression = qFromLittleEndian<std::uint32_t>(b + 30);
            imageSize = qFromLittleEndian<std::uint32_t>(b + 34);
            xDensity = qFromLittleEndian<std::int32_t>(b + 38);
            yDensity = qFromLittleEndian<std::int32_t>(b + 42);
            colours = qFromLittleEndian<std::uint32_t>(b + 46);
        }
    }
    if (planes != 1)
        return QStringLiteral("declara %1 planos de color; un bitmap tiene uno.").arg(planes);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 0)
        return QStringLiteral("declara %1 bits por pixel.").arg(bits);
    // A negative height means rows stored top-down; the row count is its absolute value, in 64
    // bits so the lowest 32-bit height can be negated.
    const std::int64_t rows = height < 0 ? -height : height;
    // At most 2^28 pixels, 268,435,456: 20,000 × 20,000 is refused.
    if (width <= 0 || rows == 0 || width > 1'000'000 || rows > 1'000'000 || width * rows > (std::int64_t(1) << 28))
        return QStringLiteral("declara un tamaño imposible (%1 x %2).").arg(width).arg(height);
    constexpr std::int32_t MaxDensity = 1'000'000; // pixels per metre: 25400 per inch
    if (std::abs(std::int64_t(xDensity)) > MaxDensity || std::abs(std::int64_t(yDensity)) > MaxDensity)
        return QStringLiteral("declara una resolución imposible.");
    // A 4-bit bitmap's palette, for example, may declare at most 16 colours.
    if (bits > 0 && bits <= 8 && colours > (1u << bits))
        return QStringLiteral("declara más colores en su paleta de los que caben.");
    // The 64-bit sum keeps a large offset plus image size from wrapping round.
    if (offset > std::uint64_t(size) || (imageSize > 0 && std::uint64_t(offset) + imageSize > std::uint64_t(size)))
        return QStringLiteral("declara más datos de imagen de los que tiene.");
    // Compression 1 is 8-bit and 2 is 4-bit run-length data, which is walked rather than measured.
    const bool runLength = compression == 1 || compression == 2;
    if (runLength && height < 0)
        return QStringLiteral("está comprimido de arriba hacia abajo, lo que no existe.");
    if (runLength)
        return runLengthFits(b + offset, size - offset, int(width), int(rows), compression == 1 ? 8 : 4, colours)
                   ? QString()
                   : QStringLiteral("sus datos comprimidos salen de la imagen.");
    if (compression == 0 || compression == 3 || compression == 6) {
        // Rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, rounded to 256, 32 bytes
        // a row.
        const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
        if (std::int64_t(offset) + rowBytes * rows > size)
            return QStringLiteral("le faltan datos de imagen.");
        // Only 8-bit uncompressed data is checked against its palette, byte by byte, skipping each
        // row's padding.
        if (bits == 8 && colours > 0)
            for (std::int64_t y = 0; y < rows; ++y)
                for (std::int64_t x = 0; x < width; ++x)
                    if (indexOutside(b[offset + y * rowBytes + x], colours))
                        return QStringLiteral("usa colores que su paleta no tiene.");
    }
    return {};
}

} // namespace

// The canvas becomes at least DefaultWidth columns and at least as wide as the picture; a failed
// resize returns false before anything is painted.
bool placePicture(canvas::ScoreCanvas& canvas, const QImage& picture, bool stretch)
{
    if (!canvas.setWidth(std::max(picture.width(), canvas::ScoreCanvas::DefaultWidth)))
        return false;
    // RGB32 carries no alpha channel, and this copy is what gets drawn.
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    // Whatever the canvas held goes: past the picture there are only silent columns.
    QPainter painter(&canvas.image());
    painter.fillRect(canvas.image().rect(), QColor::fromRgb(core::colourvalue::toRgb(canvas.backgroundColour())));
    // Stretching keeps the picture's width and scales its height to the canvas's Height; otherwise
    // it is drawn at its own size from the top-left, and rows past the canvas are cut off.
    if (stretch)
        painter.drawImage(QRect(0, 0, opaque.width(), canvas::ScoreCanvas::Height), opaque);
    else
        painter.drawImage(0, 0, opaque);
    return true;
}

core::Result decodePicture(const QByteArray& bytes, QImage& picture, const QString& name)
{
    // Cleared first, so a failure never leaves an earlier picture in the result.
    picture = QImage();
    const QString shownName = name.isEmpty() ? QStringLiteral("(sin nombre)") : shown(name);
    if (looksLikeMetafile(bytes)) {
        QString problem;
        picture = readMetafile(bytes, problem);
        if (picture.isNull())
            return core::Result::failed(core::ProblemKind::NotAPicture,
                                        QStringLiteral("No se pudo leer la imagen %1: %2").arg(shownName, problem));
        return {};
    }
    // Files starting "BM" get the strict checks; other formats go straight to the image reader.
    if (bytes.startsWith("BM")) {
        if (const QString problem = bitmapProblem(bytes); !problem.isEmpty())
            return core::Result::failed(core::ProblemKind::NotAPicture,
                                        QStringLiteral("No se pudo leer la imagen %1: %2").arg(shownName, problem));
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // A picture as wide as a long score is more than the image reader's usual 128 MB; a
    // gigabyte still refuses what no score could be, before any of it is decoded.
    constexpr int MostMegabytes = 1024;
    // The limit is process-wide and only ever raised here, never set below what it already was.
    QImageReader::setAllocationLimit(std::max(QImageReader::allocationLimit(), MostMegabytes));
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The size comes from the file's header before any pixel is decoded; at four bytes a pixel,
    // 20,000 × 20,000 needs 1.6 billion bytes, over the 1,073,741,824-byte bound, and is refused.
    if (const QSize size = reader.size();
        size.isValid() && std::int64_t(size.width()) * size.height() * 4 > std::int64_t(MostMegabytes) << 20)
        return core::Result::failed(
            core::ProblemKind::TooLarge,
            QStringLiteral("No se pudo leer la imagen %1.\nEs demasiado grande: %2 × %3 puntos.")
                .arg(shownName)
                .arg(size.width())
                .arg(size.height()));
    // Any failure is put into words by imageReadProblem from the reader's error.
    picture = reader.read();
    if (picture.isNull())
        return core::Result::failed(
            core::ProblemKind::NotAPicture,
            QStringLiteral("No se pudo leer la imagen %1.\n%2.").arg(shownName, imageReadProblem(reader)));
    return {};
}

core::Result loadPicture(const QString& path, QImage& picture)
{
    picture = QImage();
    QByteArray bytes;
    QString reason;
    // A file that could not be opened and one that could not be read whole get different problem
    // kinds.
    if (const core::WholeRead read = core::readWholeFile(path, bytes, reason); read != core::WholeRead::Read)
        return core::Result::failed(read == core::WholeRead::NotOpened ? core::ProblemKind::FileNotOpened
                                                                       : core::ProblemKind::FileNotRead,
                                    QStringLiteral("No se pudo leer la imagen %1.\n%2.").arg(shown(path), reason));
    return decodePicture(bytes, picture, path);
}

} // namespace lumisona::pictures
