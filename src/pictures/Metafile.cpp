/*
 * Reads and writes Windows metafiles in both the enhanced and the old 16-bit format. Writing turns
 * the picture into one 24-bit device-independent bitmap (dib) and wraps it in a header record, one
 * stretched-bitmap record and an end record. Reading goes through Reader, whose bounds-checked
 * little-endian getters return 0 or empty bytes past the end, so a truncated record yields zeros
 * instead of a read outside the buffer. readEnhanced and readOld walk the records in order, keep
 * the current point and a table of pens and brushes, and replay them with a QPainter on a white
 * image. Embedded bitmaps go back through decodeDib and so through decodePicture's bitmap checks.
 */
#include "pictures/Metafile.h"

#include "pictures/PictureFiles.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace lumisona::pictures {

namespace {

// Enhanced metafile records.
constexpr std::uint32_t EmrHeader = 1;
constexpr std::uint32_t EmrPolygon = 3;
constexpr std::uint32_t EmrPolyline = 4;
constexpr std::uint32_t EmrEof = 14;
constexpr std::uint32_t EmrMoveTo = 27;
constexpr std::uint32_t EmrSelectObject = 37;
constexpr std::uint32_t EmrCreatePen = 38;
constexpr std::uint32_t EmrCreateBrush = 39;
constexpr std::uint32_t EmrDeleteObject = 40;
constexpr std::uint32_t EmrEllipse = 42;
constexpr std::uint32_t EmrRectangle = 43;
constexpr std::uint32_t EmrLineTo = 54;
constexpr std::uint32_t EmrStretchDiBits = 81;
constexpr std::uint32_t EmrPolygon16 = 86;
constexpr std::uint32_t EmrPolyline16 = 87;
constexpr std::uint32_t EmfSignature = 0x464D4520; // " EMF"
constexpr std::uint32_t SrcCopy = 0x00CC0020;

// Old-format records.
constexpr std::uint16_t MetaEof = 0x0000;
constexpr std::uint16_t MetaSetWindowOrg = 0x020B;
constexpr std::uint16_t MetaSetWindowExt = 0x020C;
constexpr std::uint16_t MetaLineTo = 0x0213;
constexpr std::uint16_t MetaMoveTo = 0x0214;
constexpr std::uint16_t MetaSelectObject = 0x012D;
constexpr std::uint16_t MetaDeleteObject = 0x01F0;
constexpr std::uint16_t MetaCreatePen = 0x02FA;
constexpr std::uint16_t MetaCreateBrush = 0x02FC;
constexpr std::uint16_t MetaPolygon = 0x0324;
constexpr std::uint16_t MetaPolyline = 0x0325;
constexpr std::uint16_t MetaEllipse = 0x0418;
constexpr std::uint16_t MetaRectangle = 0x041B;
constexpr std::uint16_t MetaDibStretchBlt = 0x0B41;
constexpr std::uint16_t MetaStretchDib = 0x0F43;
constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;

// MaxSide and MaxPixels bound every size a metafile declares, checked in pictureSize before any
// image is allocated; MaxPixels is 67,108,864 pixels, so a 10,000 × 10,000 frame is refused while
// 8,000 × 8,000 passes.
constexpr int MaxSide = 1'000'000;
constexpr std::int64_t MaxPixels = std::int64_t(1) << 26; // 256 MB of picture

// A 24-bit bottom-up device-independent bitmap: the info header and the rows.
QByteArray dib(const QImage& picture)
{
    // Converting first gives three bytes a pixel in R, G, B order, which the loop below swaps to
    // the B, G, R order a bitmap row stores.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // Bitmap rows are padded to a multiple of 4 bytes: a 5-pixel row is 15 bytes of colour,
    // rounded up to 16.
    const int rowBytes = (rgb.width() * 3 + 3) / 4 * 4;
    // The buffer starts zeroed, so the header fields not set below (compression at byte 16,
    // densities, palette counts) stay 0, and so does the row padding.
    QByteArray out(40 + rowBytes * rgb.height(), '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian<std::uint32_t>(40, p);
    qToLittleEndian<std::int32_t>(rgb.width(), p + 4);
    // A positive height marks the rows as stored bottom-up, which is why output row y takes
    // scanline height-1-y.
    qToLittleEndian<std::int32_t>(rgb.height(), p + 8);
    qToLittleEndian<std::uint16_t>(1, p + 12);
    qToLittleEndian<std::uint16_t>(24, p + 14);
    // The image-data size leaves out the 40-byte header; writeEnhancedMetafile relies on that
    // exact 40 when it splits the result into info and pixels.
    qToLittleEndian<std::uint32_t>(std::uint32_t(rowBytes * rgb.height()), p + 20);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(rgb.height() - 1 - y);
        uchar* row = p + 40 + std::ptrdiff_t(y) * rowBytes;
        for (int x = 0; x < rgb.width(); ++x) {
            row[3 * x] = line[3 * x + 2];
            row[3 * x + 1] = line[3 * x + 1];
            row[3 * x + 2] = line[3 * x];
        }
    }
    return out;
}

// Decodes a device-independent bitmap by giving it a file header (the picture loader
// and our checks of bitmaps then see an ordinary bitmap file).
QImage decodeDib(const QByteArray& info, const QByteArray& bits)
{
    // Fewer than 4 bytes cannot even hold the info header's own size field, so nothing is tried.
    if (info.size() < 4)
        return {};
    // The 14-byte file header: "BM", the whole file's size, four reserved zero bytes, and the
    // offset of the pixel data, which sits right after the info and any palette the caller
    // included in it; with a bare 40-byte info the pixels start at 54.
    QByteArray file("BM");
    file.resize(14);
    const std::uint32_t total = std::uint32_t(14 + info.size() + bits.size());
    qToLittleEndian<std::uint32_t>(total, file.data() + 2);
    qToLittleEndian<std::uint32_t>(0, file.data() + 6);
    qToLittleEndian<std::uint32_t>(std::uint32_t(14 + info.size()), file.data() + 10);
    file += info + bits;
    QImage picture;
    if (!decodePicture(file, picture)) // with the checks every bitmap gets
        return {};
    return picture;
}

// Bounds-checked little-endian reads over a byte array. It keeps a pointer into the array's data,
// so the array must outlive the Reader. Every getter answers 0, or an empty array, when the bytes
// asked for are not all inside.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_b(reinterpret_cast<const uchar*>(bytes.constData())), m_size(bytes.size())
    {
    }
    // Written as n <= m_size - at rather than at + n <= m_size so that a huge offset or count
    // taken from a file cannot overflow the sum; negative offsets and counts are refused.
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= m_size && n <= m_size - at; }
    std::uint32_t u32(qsizetype at) const { return has(at, 4) ? qFromLittleEndian<std::uint32_t>(m_b + at) : 0; }
    std::int32_t i32(qsizetype at) const { return std::int32_t(u32(at)); }
    std::uint16_t u16(qsizetype at) const { return has(at, 2) ? qFromLittleEndian<std::uint16_t>(m_b + at) : 0; }
    std::int16_t i16(qsizetype at) const { return std::int16_t(u16(at)); }
    QByteArray bytes(qsizetype at, qsizetype n) const
    {
        return has(at, n) ? QByteArray(reinterpret_cast<const char*>(m_b + at), n) : QByteArray();
    }
    qsizetype size() const { return m_size; }

private:
    const uchar* m_b;
    qsizetype m_size;
};

// A colour reference holds red in its lowest byte, then green, then blue; the top byte is ignored.
// 0x0000FF is pure red and 0xFF0000 pure blue.
QColor colourRef(std::uint32_t ref) { return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF)); }

// The objects a metafile creates and selects: pens and brushes.
struct Objects {
    // Each handle maps to whether it is a pen (true) or a brush (false) and to its colour; a
    // create record for a handle already present overwrites its entry.
    std::map<std::uint32_t, std::pair<bool, QColor>> table; // pen?, colour
    // Selecting sets the painter's pen or brush at once; a handle that was never created, or was
    // deleted, leaves the painter as it is.
    void select(QPainter& p, std::uint32_t index)
    {
        // These six built-in indices set the painter directly without touching the table; any
        // other index is looked up in the table.
        switch (index) { // the stock objects
        case 0x80000000:
            p.setBrush(Qt::white);
            return;
        case 0x80000004:
            p.setBrush(Qt::black);
            return;
        case 0x80000005:
            p.setBrush(Qt::NoBrush);
            return;
        case 0x80000006:
            p.setPen(Qt::white);
            return;
        case 0x80000007:
            p.setPen(Qt::black);
            return;
        case 0x80000008:
            p.setPen(Qt::NoPen);
            return;
        default:
            break;
        }
        const auto found = table.find(index);
        if (found == table.end())
            return;
        if (found->second.first)
            p.setPen(found->second.second);
        else
            p.setBrush(found->second.second);
    }
};

// Refuses any side that is zero, negative or over MaxSide, or an area past MaxPixels, computed in
// 64 bits so the product cannot overflow: 2,000 × 40,000 is 80,000,000 pixels and is refused.
std::optional<QSize> pictureSize(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide || width * height > MaxPixels)
        return std::nullopt;
    return QSize(int(width), int(height));
}

// Replays an enhanced metafile whose header type and signature the caller has checked. A record
// that runs out of the file aborts with an error and a null image, discarding what was drawn;
// record types not handled are stepped over by their length.
QImage readEnhanced(const Reader& r, QString& error)
{
    // The header's bounds are inclusive pixel coordinates, so left 0 and right 99 give 100
    // columns; the subtraction is in 64 bits because left and right may sit at opposite ends of
    // the 32-bit range.
    const std::int32_t left = r.i32(8), top = r.i32(12), right = r.i32(16), bottom = r.i32(20);
    const std::optional<QSize> size = pictureSize(std::int64_t(right) - left + 1, std::int64_t(bottom) - top + 1);
    if (!size) {
        error = QStringLiteral("el metarchivo declara un tamaño imposible.");
        return {};
    }
    QImage picture(*size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    // Every position is taken relative to the frame here, in 64 bits, and one far outside the
    // picture is pulled in to a distance no drawing can tell from farther away: coordinates at
    // the ends of the 32-bit range overflow on the way otherwise, in our sums and in the painter's.
    const auto place = [left, top](std::int64_t x, std::int64_t y) {
        constexpr std::int64_t FarAway = std::int64_t(1) << 28;
        return QPoint(int(std::clamp<std::int64_t>(x - left, -FarAway, FarAway)),
                      int(std::clamp<std::int64_t>(y - top, -FarAway, FarAway)));
    };
    Objects objects;
    // Before any move the current point is the file's (0, 0), which lands at (-left, -top) in the
    // image.
    QPoint current = place(0, 0);
    qsizetype at = 0;
    // Each record begins with its type and its length in bytes, the length counting these 8 bytes.
    while (r.has(at, 8)) {
        const std::uint32_t type = r.u32(at);
        const std::uint32_t length = r.u32(at + 4);
        // A length of at least 8 and a multiple of 4 keeps the walk moving forward and aligned; a
        // record claiming more than the file holds ends the reading with an error rather than
        // being clipped.
        if (length < 8 || length % 4 != 0 || !r.has(at, length)) {
            error = QStringLiteral("un registro del metarchivo sale del archivo.");
            return {};
        }
        const qsizetype d = at + 8; // the record's data
        // Reads count points from first, as 16-bit pairs (4 bytes a point) or 32-bit pairs (8
        // bytes); a negative or huge count, or points running past this record's end, give an
        // empty polygon instead of reading the next record's bytes.
        const auto points = [&](qsizetype count, bool small, qsizetype first) {
            QPolygon polygon;
            const qsizetype each = small ? 4 : 8;
            if (count < 0 || count > 1'000'000 || !r.has(first, count * each) || first + count * each > at + length)
                return polygon;
            for (qsizetype i = 0; i < count; ++i)
                polygon << (small ? place(r.i16(first + i * 4), r.i16(first + i * 4 + 2))
                                  : place(r.i32(first + i * 8), r.i32(first + i * 8 + 4)));
            return polygon;
        };
        switch (type) {
        // The end record finishes the picture even when more bytes follow it.
        case EmrEof:
            p.end();
            return picture;
        case EmrStretchDiBits: {
            // 80 bytes is the record's fixed part before its bitmap, the same 80
            // writeEnhancedMetafile puts before its own bitmap.
            if (length < 80)
                break;
            const QPoint destination = place(r.i32(d + 16), r.i32(d + 20));
            // The offsets of the bitmap's info header and pixels count from the start of the
            // record, not from d.
            const std::uint32_t offInfo = r.u32(d + 40), cbInfo = r.u32(d + 44), offBits = r.u32(d + 48),
                                cbBits = r.u32(d + 52);
            // The far corner is the destination plus the width and height at d+64 and d+68:
            // destination (0, 0) and size 100 × 50 give (100, 50), and the rectangle drawn below
            // ends at (99, 49), since QRect's two-point form is inclusive.
            const QPoint destinationEnd =
                place(std::int64_t(r.i32(d + 16)) + r.i32(d + 64), std::int64_t(r.i32(d + 20)) + r.i32(d + 68));
            // The sums are in 64 bits so a huge offset cannot wrap round and pass; a bitmap lying
            // outside its record is skipped, not an error.
            if (offInfo + std::uint64_t(cbInfo) > length || offBits + std::uint64_t(cbBits) > length)
                break;
            const QImage bitmap = decodeDib(r.bytes(at + offInfo, cbInfo), r.bytes(at + offBits, cbBits));
            if (!bitmap.isNull())
                p.drawImage(QRect(destination, destinationEnd - QPoint(1, 1)), bitmap);
            break;
        }
        case EmrCreatePen:
            // The handle is the first field; a pen's colour sits 16 bytes in, a brush's 8 bytes
            // in.
            objects.table[r.u32(d)] = {true, colourRef(r.u32(d + 16))};
            break;
        case EmrCreateBrush:
            objects.table[r.u32(d)] = {false, colourRef(r.u32(d + 8))};
            break;
        case EmrSelectObject:
            objects.select(p, r.u32(d));
            break;
        case EmrDeleteObject:
            // Deleting an unknown handle does nothing, and a pen or brush already selected stays
            // on the painter.
            objects.table.erase(r.u32(d));
            break;
        case EmrMoveTo:
            current = place(r.i32(d), r.i32(d + 4));
            break;
        case EmrLineTo: {
            const QPoint to = place(r.i32(d), r.i32(d + 4));
            // Draws with the current pen and moves the current point to the end, so successive
            // line records draw a connected path.
            p.drawLine(current, to);
            current = to;
            break;
        }
        case EmrRectangle:
        case EmrEllipse: {
            // Right and bottom are taken as exclusive: (10, 10, 20, 20) becomes the QRect from
            // (10, 10) to (19, 19), 10 × 10; the subtraction is in 64 bits so the lowest 32-bit
            // value cannot underflow.
            const QRect box(place(r.i32(d), r.i32(d + 4)),
                            place(std::int64_t(r.i32(d + 8)) - 1, std::int64_t(r.i32(d + 12)) - 1));
            if (type == EmrRectangle)
                p.drawRect(box);
            else
                p.drawEllipse(box);
            break;
        }
        case EmrPolyline:
        case EmrPolygon:
        case EmrPolyline16:
        case EmrPolygon16: {
            const bool small = type == EmrPolyline16 || type == EmrPolygon16;
            // In these records a 16-byte bounds rectangle comes first, then the point count, then
            // the points.
            const QPolygon polygon = points(r.u32(d + 16), small, d + 20);
            if (type == EmrPolygon || type == EmrPolygon16)
                p.drawPolygon(polygon);
            else
                p.drawPolyline(polygon);
            break;
        }
        default:
            break;
        }
        // Every length is at least 8, so each pass advances.
        at += length;
    }
    p.end();
    return picture; // no end record: what was drawn stands
}

// Replays an old-format metafile in two passes: the first only scans for the window origin and the
// picture's size, since the image must exist before anything is drawn; the second draws. An
// optional 22-byte placeable header comes first, then the 18-byte standard header. Record lengths
// are in 16-bit words and parameters are stored last first, so y comes before x throughout.
QImage readOld(const Reader& r, QString& error)
{
    qsizetype at = 0;
    std::optional<QRect> placeable;
    if (r.u32(0) == PlaceableKey) {
        // The placeable frame's right and bottom are exclusive, hence the -1 for QRect's inclusive
        // corners; width() and height() then give the full extent back.
        placeable = QRect(QPoint(r.i16(6), r.i16(8)), QPoint(r.i16(10) - 1, r.i16(12) - 1));
        at = 22;
    }
    const std::uint16_t headerWords = r.u16(at + 2);
    // The standard header must give its own size as 9 words, the 18 bytes skipped next.
    if (!r.has(at, 18) || headerWords != 9) {
        error = QStringLiteral("la cabecera del metarchivo no es válida.");
        return {};
    }
    at += 18;
    // The picture's size: the window extent, else the placeable frame, else the first bitmap.
    QPoint origin;
    std::optional<QSize> extent;
    // A record this pass cannot read ends the scan quietly; the drawing pass reports it. Lengths
    // are capped at 2^30 before the cast so a huge word count becomes a failed bounds check, not a
    // wrapped value.
    for (qsizetype scan = at; r.has(scan, 6);) {
        const std::uint64_t length = std::uint64_t(r.u32(scan)) * 2;
        const std::uint16_t function = r.u16(scan + 4);
        if (length < 6 || !r.has(scan, qsizetype(std::min<std::uint64_t>(length, 1u << 30))))
            break;
        // The origin is stored y at +6, x at +8. Only the first window extent counts, and a
        // bitmap's source width (+14) and height (+12) are used only when neither an extent nor a
        // placeable frame has been found by then.
        if (function == MetaSetWindowOrg)
            origin = QPoint(r.i16(scan + 8), r.i16(scan + 6));
        else if (function == MetaSetWindowExt && !extent)
            extent = pictureSize(r.i16(scan + 8), r.i16(scan + 6));
        else if (function == MetaStretchDib && !extent && !placeable)
            extent = pictureSize(r.i16(scan + 14), r.i16(scan + 12));
        // The end record stops the scan, so bytes after it cannot set the size.
        if (function == MetaEof)
            break;
        scan += qsizetype(length);
    }
    if (!extent && placeable)
        extent = pictureSize(placeable->width(), placeable->height());
    if (!extent) {
        error = QStringLiteral("el metarchivo no dice su tamaño.");
        return {};
    }
    QImage picture(*extent, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    // Shifting by the window origin puts it at pixel (0, 0): with origin (100, 50), a line
    // starting at (100, 50) starts at the image's top-left corner.
    p.translate(-origin);
    // Slot i is object index i; an empty slot is a free or deleted index.
    std::vector<std::optional<std::pair<bool, QColor>>> objects; // the object table
    // A new object takes the lowest free slot, because records name objects by that index: create
    // a pen (slot 0) and a brush (slot 1), delete slot 0, and the next brush becomes slot 0. The
    // table stops at 65536 slots, all a 16-bit index can name, and further objects are dropped.
    const auto addObject = [&](bool pen, QColor colour) {
        for (auto& slot : objects)
            if (!slot) {
                slot = std::pair{pen, colour};
                return;
            }
        if (objects.size() < 65536)
            objects.emplace_back(std::pair{pen, colour});
    };
    QPoint current;
    while (r.has(at, 6)) {
        const std::uint64_t length = std::uint64_t(r.u32(at)) * 2;
        const std::uint16_t function = r.u16(at + 4);
        // Checking against the file size before the cast keeps a huge word count from wrapping as
        // a qsizetype; unlike the scan, a bad record here is an error and no picture is returned.
        if (length < 6 || length > std::uint64_t(r.size()) || !r.has(at, qsizetype(length))) {
            error = QStringLiteral("un registro del metarchivo sale del archivo.");
            return {};
        }
        const qsizetype d = at + 6;
        const qsizetype end = at + qsizetype(length);
        // The first parameter is the point count, followed by x, y pairs of 16-bit values; a
        // negative count, or points past this record's end, give an empty polygon.
        const auto polygon = [&]() {
            QPolygon poly;
            const qsizetype count = r.i16(d);
            if (count < 0 || d + 2 + count * 4 > end)
                return poly;
            for (qsizetype i = 0; i < count; ++i)
                poly << QPoint(r.i16(d + 2 + i * 4), r.i16(d + 4 + i * 4));
            return poly;
        };
        switch (function) {
        case MetaEof:
            p.end();
            return picture;
        case MetaStretchDib:
        case MetaDibStretchBlt: {
            // Parameters from the end backwards: destination, source, then the bitmap.
            const bool stretchDib = function == MetaStretchDib;
            // A stretched-DIB record has one 16-bit word more before its bitmap than a DIB
            // stretch-blit, so every offset is 2 bytes later; the 40 is room for a basic info
            // header.
            const qsizetype info = d + (stretchDib ? 22 : 20);
            if (info + 40 > end)
                break;
            const int destHeight = r.i16(d + (stretchDib ? 14 : 12)), destWidth = r.i16(d + (stretchDib ? 16 : 14));
            const int yDest = r.i16(d + (stretchDib ? 18 : 16)), xDest = r.i16(d + (stretchDib ? 20 : 18));
            const std::uint32_t infoSize = r.u32(info);
            const int bits = r.u16(info + 14);
            // Bitmaps of 8 bits or fewer carry a palette of 4 bytes a colour, the count at +32 or
            // 2^bits when that is 0: an 8-bit bitmap without a count has 256 × 4 = 1024 palette
            // bytes after its 40-byte header, 1064 in all. Deeper bitmaps are taken to have none.
            const std::uint32_t colours =
                bits <= 8 ? (r.u32(info + 32) ? r.u32(info + 32) : 1u << std::min(bits, 8)) : 0;
            // The header handed on is capped at 124 bytes, the largest info header bitmapProblem
            // accepts; the rest of the record is taken as the pixels.
            const qsizetype header = qsizetype(std::min<std::uint32_t>(infoSize, 124)) + qsizetype(colours) * 4;
            if (info + header > end)
                break;
            const QImage bitmap = decodeDib(r.bytes(info, header), r.bytes(info + header, end - info - header));
            if (!bitmap.isNull())
                p.drawImage(QRect(xDest, yDest, destWidth, destHeight), bitmap);
            break;
        }
        case MetaCreatePen:
            // A pen's colour is 6 bytes into its parameters, a brush's 2 bytes.
            addObject(true, colourRef(r.u32(d + 6)));
            break;
        case MetaCreateBrush:
            addObject(false, colourRef(r.u32(d + 2)));
            break;
        case MetaSelectObject: {
            const std::size_t index = r.u16(d);
            // An index past the table or naming a deleted slot is ignored.
            if (index < objects.size() && objects[index]) {
                if (objects[index]->first)
                    p.setPen(objects[index]->second);
                else
                    p.setBrush(objects[index]->second);
            }
            break;
        }
        case MetaDeleteObject:
            if (const std::size_t index = r.u16(d); index < objects.size())
                objects[index].reset();
            break;
        case MetaMoveTo:
            // y is stored before x.
            current = QPoint(r.i16(d + 2), r.i16(d));
            break;
        case MetaLineTo: {
            const QPoint to(r.i16(d + 2), r.i16(d));
            p.drawLine(current, to);
            current = to;
            break;
        }
        case MetaRectangle:
        case MetaEllipse: {
            // Parameters run bottom, right, top, left; right and bottom are exclusive, hence the
            // -1.
            const QRect box(QPoint(r.i16(d + 6), r.i16(d + 4)), QPoint(r.i16(d + 2) - 1, r.i16(d) - 1));
            if (function == MetaRectangle)
                p.drawRect(box);
            else
                p.drawEllipse(box);
            break;
        }
        case MetaPolyline:
            p.drawPolyline(polygon());
            break;
        case MetaPolygon:
            p.drawPolygon(polygon());
            break;
        default:
            break;
        }
        // Every length is at least 6 bytes, so each pass advances.
        at = end;
    }
    p.end();
    // Running out of records without an end record still returns what was drawn.
    return picture;
}

} // namespace

// Converts at 96 pixels to the inch and 2540 hundredths of a millimetre to the inch: 96 pixels
// give 2540, and 100 pixels give 254000 / 96, truncated to 2645.
std::int32_t metafileFrame(int pixels)
{
    // In 64 bits: a canvas of a million columns is 26 million hundredths, past what an int
    // holds on the way there.
    return std::int32_t(std::int64_t(pixels) * 2540 / 96);
}

// All sizes are fixed before anything is written, because the header states the total length of
// the file.
QByteArray writeEnhancedMetafile(const QImage& picture)
{
    const QByteArray bitmap = dib(picture);
    const int w = picture.width(), h = picture.height();
    QByteArray out;
    const auto u32 = [&out](std::uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto i32 = [&u32](std::int32_t v) { u32(std::uint32_t(v)); };
    // The header is 88 bytes, the bitmap record 80 bytes plus its bitmap, and the end record 20,
    // so total is the exact file size.
    const std::uint32_t headerSize = 88;
    const std::uint32_t stretchSize = 80 + std::uint32_t(bitmap.size());
    const std::uint32_t total = headerSize + stretchSize + 20;
    // Header: bounds in pixels, frame in hundredths of a millimetre at 96 dots an inch.
    u32(EmrHeader);
    u32(headerSize);
    // Bounds are inclusive pixel coordinates, the convention readEnhanced undoes with its +1.
    i32(0), i32(0), i32(w - 1), i32(h - 1);
    i32(0), i32(0), i32(metafileFrame(w)), i32(metafileFrame(h));
    u32(EmfSignature);
    u32(0x00010000);
    u32(total);
    u32(3); // records
    u32(1); // handles (16 bits) and reserved (16 bits): one handle, as the format asks
    u32(0), u32(0), u32(0);
    i32(w), i32(h);                         // reference device in pixels
    // Millimetres at 96 dots an inch: 960 pixels are ten inches, 254 mm.
    i32(w * 254 / 960), i32(h * 254 / 960); // and in millimetres
    // The picture as one bitmap record.
    u32(EmrStretchDiBits);
    u32(stretchSize);
    i32(0), i32(0), i32(w - 1), i32(h - 1);
    i32(0), i32(0);                 // destination
    i32(0), i32(0), i32(w), i32(h); // source
    // The bitmap's info header sits 80 bytes into the record, right after the fixed part, and its
    // pixels 40 bytes later; the pixel size subtracts dib's 40-byte header. These are the offsets
    // readEnhanced reads at d+40 to d+52.
    u32(80), u32(40), u32(80 + 40), u32(std::uint32_t(bitmap.size() - 40));
    u32(0); // colours are RGB values
    u32(SrcCopy);
    // Destination width and height equal the source's, so the bitmap is drawn one to one.
    i32(w), i32(h);
    out += bitmap;
    // End.
    u32(EmrEof);
    u32(20);
    // The end record is 20 bytes and closes by repeating its own size.
    u32(0), u32(16), u32(20);
    return out;
}

QByteArray writeOldMetafile(const QImage& picture)
{
    const int w = picture.width(), h = picture.height();
    // Sizes are stored as 16-bit values, which readOld reads back signed, so a side over 32767
    // would come back negative; the empty result tells the caller to refuse.
    if (w > 32767 || h > 32767)
        return {};
    const QByteArray bitmap = dib(picture);
    QByteArray out;
    const auto u16 = [&out](std::uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    const auto u32 = [&out](std::uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    // Sizes in 16-bit words. The bitmap record has 14 words before its bitmap: length 2, function
    // 1, raster operation 2, colour use 1, eight coordinates. dib's size is a multiple of 4, so
    // halving it loses nothing; a 2 × 2 picture has a 56-byte bitmap and a 42-word record.
    const std::uint32_t extWords = 5, stretchWords = std::uint32_t(14 + bitmap.size() / 2), eofWords = 3;
    // The header, in 16-bit words.
    u16(1), u16(9), u16(0x0300);
    // The whole file in words: the 9-word header, two 5-word window records, the bitmap record and
    // the 3-word end record.
    u32(9 + 2 * extWords + stretchWords + eofWords);
    u16(0);
    // The largest record, here the bitmap record.
    u32(stretchWords);
    u16(0);
    // Window origin and extent.
    u32(extWords), u16(MetaSetWindowOrg), u16(0), u16(0);
    // The extent is written height then width, the order readOld's scan reads back.
    u32(extWords), u16(MetaSetWindowExt), u16(std::uint16_t(h)), u16(std::uint16_t(w));
    // The picture as one bitmap record; parameters in the format's reverse order.
    u32(stretchWords), u16(MetaStretchDib);
    u32(SrcCopy);
    u16(0);                                       // colours are RGB values
    u16(std::uint16_t(h)), u16(std::uint16_t(w)); // source height and width
    u16(0), u16(0);                               // source y, x
    u16(std::uint16_t(h)), u16(std::uint16_t(w)); // destination height and width
    u16(0), u16(0);                               // destination y, x
    out += bitmap;
    u32(eofWords), u16(MetaEof);
    return out;
}

bool looksLikeMetafile(const QByteArray& bytes)
{
    const Reader r(bytes);
    // Enhanced files have type 1 in their first record and the signature 40 bytes in, where
    // writeEnhancedMetafile puts it. Bytes too short for a field read as 0 and match nothing here.
    if (r.u32(0) == EmrHeader && r.u32(40) == EmfSignature)
        return true;
    if (r.u32(0) == PlaceableKey)
        return true;
    // Otherwise an old standard header: type 1 or 2, a header of 9 words, version 0x0100 or
    // 0x0300.
    return (r.u16(0) == 1 || r.u16(0) == 2) && r.u16(2) == 9 && (r.u16(4) == 0x0100 || r.u16(4) == 0x0300);
}

QImage readMetafile(const QByteArray& bytes, QString& error)
{
    const Reader r(bytes);
    // The enhanced test comes first; anything else that passes looksLikeMetafile goes to the
    // old-format reader.
    if (r.u32(0) == EmrHeader && r.u32(40) == EmfSignature)
        return readEnhanced(r, error);
    if (looksLikeMetafile(bytes))
        return readOld(r, error);
    error = QStringLiteral("no es un metarchivo.");
    return {};
}

} // namespace lumisona::pictures
