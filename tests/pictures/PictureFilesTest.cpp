#include "pictures/PictureFiles.h"

#include "core/ColourValue.h"
#include "pictures/Metafile.h"
#include "pictures/RecentFiles.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <limits>
#include <optional>

#include "support/Corpus.h"

#include <gtest/gtest.h>

namespace lumisona::pictures {

namespace {

// A canvas with notes of many colours and a full settings row.
canvas::ScoreCanvas busyCanvas()
{
    canvas::ScoreCanvas canvas(900);
    canvas.fill(0);
    for (int x = 0; x < canvas.width(); x += 3)
        for (int row = x % 7; row < canvas::ScoreCanvas::NoteRows; row += 7)
            canvas.SetPixel(x, row, colour::HlsToColour(x % 240, std::uint8_t(1 + x % 16), 240));
    SettingsRowValues v;
    v.tempo = 7321;
    v.antiColourChannel = 9;
    for (int i = 0; i < 16; ++i) {
        const auto c = std::size_t(i);
        v.program[c] = 10 * i % 128;
        v.pan[c] = 8 * i;
        v.volume[c] = 127 - i;
        v.device[c] = i % 8;
        v.outputChannel[c] = 15 - i;
        v.enabled[c] = i % 3 != 0;
    }
    writeSettingsRow(canvas, v);
    return canvas;
}

bool samePixels(const canvas::ScoreCanvas& a, const QImage& b)
{
    if (b.width() != a.width() || b.height() != a.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.image().pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                return false;
    return true;
}

} // namespace

TEST(PictureFiles, BitmapsAndPngsComeBackPixelForPixelWithTheSettingsRow)
{
    QTemporaryDir dir;
    const canvas::ScoreCanvas canvas = busyCanvas();
    for (const char* name : {"obra.bmp", "OBRA.BMP", "obra.png", "obra.emf", "obra.WMF"}) {
        const QString path = dir.filePath(QLatin1String(name));
        const core::Result saved = savePictureFile(path, canvas);
        ASSERT_TRUE(saved) << qPrintable(saved.text());
        QImage back;
        const core::Result loaded = loadPicture(path, back);
        ASSERT_TRUE(loaded) << qPrintable(loaded.text());
        ASSERT_FALSE(back.isNull());
        EXPECT_TRUE(samePixels(canvas, back)) << name;
    }
    // A 24-bit Windows bitmap.
    QFile bmp(dir.filePath(QStringLiteral("obra.bmp")));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    const QByteArray bytes = bmp.readAll();
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 24);
}

TEST(PictureFiles, TheSettingsRowGivesBackWhatIsInRangeAndLeavesColumn35)
{
    canvas::ScoreCanvas canvas = busyCanvas();
    canvas.SetPixel(35, canvas::ScoreCanvas::SettingsRow, 0x123456);
    writeSettingsRow(canvas, SettingsRowValues{});
    EXPECT_EQ(canvas.GetPixel(35, canvas::ScoreCanvas::SettingsRow), 0x123456u);

    // The time division is kept in column 34; what a picture written before holds there is
    // no division (it plays at 120, as it always did).
    struct Division {
        std::uint32_t written; // 0: a picture written before, column 34 left as it was
        std::uint32_t cell;    // what column 34 held before the row was written
        std::optional<std::uint32_t> read;
    } divisions[] = {{96, 0, 96},
                     {7, 0, 7},
                     {144, 0, 144},
                     {0, 0, std::nullopt},
                     {0, 0x4C0000, std::nullopt},
                     {0, 0x4C0091, std::nullopt},
                     {0, 0x123456, std::nullopt},
                     {0, 0x000060, std::nullopt}};
    for (const Division& d : divisions) {
        canvas::ScoreCanvas c(100);
        c.fill(0);
        SettingsRowValues v;
        v.timeDivision = d.written;
        writeSettingsRow(c, v);
        if (d.written == 0)
            c.SetPixel(34, canvas::ScoreCanvas::SettingsRow, d.cell);
        EXPECT_EQ(readSettingsRow(c).timeDivision, d.read) << d.written << " " << d.cell;
    }

    canvas = busyCanvas();
    canvas.SetPixel(2, canvas::ScoreCanvas::SettingsRow, 200); // channel 1's program out of range
    canvas.SetPixel(85, canvas::ScoreCanvas::SettingsRow, 2);  // enable neither 0 nor 1
    const SettingsRowRead r = readSettingsRow(canvas);
    EXPECT_EQ(r.tempo, 7321);
    EXPECT_EQ(r.antiColourChannel, 9);
    EXPECT_FALSE(r.program[0]);
    EXPECT_EQ(r.program[1], 10);
    EXPECT_EQ(r.pan[15], 120);
    EXPECT_EQ(r.volume[3], 124);
    EXPECT_EQ(r.device[9], 1);
    EXPECT_EQ(r.outputChannel[0], 15);
    EXPECT_EQ(r.enabled[0], false);
    EXPECT_FALSE(r.enabled[1]);
    EXPECT_EQ(r.enabled[2], true);

    // A tempo the slider cannot take: no settings row at all, whatever the other cells hold
    // (a picture painted elsewhere, black at the bottom, read as volume 0 everywhere).
    for (const std::uint32_t tempo : {0u, 1999u, 50001u}) {
        canvas::ScoreCanvas black(800);
        black.fill(0);
        black.SetPixel(0, canvas::ScoreCanvas::SettingsRow, tempo);
        const SettingsRowRead none = readSettingsRow(black);
        EXPECT_FALSE(none.tempo) << tempo;
        EXPECT_FALSE(none.antiColourChannel) << tempo;
        for (std::size_t c = 0; c < 16; ++c) {
            EXPECT_FALSE(none.volume[c] || none.pan[c] || none.program[c] || none.device[c] || none.outputChannel[c] ||
                         none.enabled[c])
                << "tempo " << tempo << ", channel " << c;
        }
    }
}

TEST(PictureFiles, AnExtensionWeCannotWriteWritesNothingAndSaysSo)
{
    QTemporaryDir dir;
    const canvas::ScoreCanvas canvas = busyCanvas();
    for (const char* name : {"obra.gif", "obra.jpg", "obra"}) {
        const core::Result saved = savePictureFile(dir.filePath(QLatin1String(name)), canvas);
        EXPECT_EQ(saved.kind(), core::ProblemKind::UnknownFormat) << name;
        EXPECT_TRUE(saved.text().contains(QStringLiteral(".bmp, .png, .ico, .emf o .wmf"))) << qPrintable(saved.text());
    }
    EXPECT_EQ(savePictureFile(dir.filePath(QStringLiteral("no/existe.bmp")), canvas).kind(),
              core::ProblemKind::FileNotWritten);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // An icon is the whole canvas in 32 x 32.
    const core::Result saved = savePictureFile(dir.filePath(QStringLiteral("obra.ico")), canvas);
    ASSERT_TRUE(saved) << qPrintable(saved.text());
    QImage icon;
    ASSERT_TRUE(loadPicture(dir.filePath(QStringLiteral("obra.ico")), icon));
    EXPECT_EQ(icon.size(), QSize(32, 32));
}

TEST(PictureFiles, OthersBitmapsOpenOrAreRefusedCleanly)
{
    for (const QDir& suite : support::readerCorpora(QStringLiteral(LUMISONA_CORPORA_DIR "/bmpsuite"),
                                                    QStringLiteral(LUMISONA_FIXTURES_DIR "/bmpsuite")))
        for (const char* folder : {"g", "q", "b"}) {
            const QDir d(suite.filePath(QLatin1String(folder)));
            for (const QString& name : d.entryList({QStringLiteral("*.bmp")}, QDir::Files)) {
                QImage picture;
                const core::Result loaded = loadPicture(d.filePath(name), picture);
                EXPECT_EQ(loaded.ok(), !picture.isNull()) << qPrintable(name);
                if (QLatin1String(folder) == QLatin1String("g")) {
                    EXPECT_TRUE(loaded) << "g/" << qPrintable(name) << ": " << qPrintable(loaded.text());
                }
                if (QLatin1String(folder) == QLatin1String("b")) {
                    EXPECT_FALSE(loaded) << "b/" << qPrintable(name);
                    EXPECT_TRUE(loaded.text().startsWith(QStringLiteral("No se pudo leer la imagen")))
                        << qPrintable(loaded.text());
                }
            }
        }
}

// A picture narrower than the settings row: only the cells it has are settings; the columns
// the canvas adds past it (black) are not read as pans and volumes of 0.
// A long score as a picture is larger than the image reader's usual limit of 128 MB: it
// opens. One no score could be is refused for its size, not called damaged.
TEST(PictureFiles, AVeryWidePictureOpensAndAnImpossibleOneIsTooLarge)
{
    QTemporaryDir dir;
    const QString wide = dir.filePath(QStringLiteral("larga.png"));
    {
        QImage picture(270000, 129, QImage::Format_RGB32); // 139 MB
        picture.fill(Qt::black);
        picture.setPixel(269999, 60, qRgb(0, 200, 0));
        ASSERT_TRUE(picture.save(wide));
    }
    QImage back;
    ASSERT_TRUE(loadPicture(wide, back)) << qPrintable(loadPicture(wide, back).problem().text);
    EXPECT_EQ(back.size(), QSize(270000, 129));
    EXPECT_EQ(back.pixel(269999, 60) & 0xFFFFFF, 0x00C800u);

    // The header of a PNG of 900 000 × 400 points (1.4 GB).
    const QByteArray impossible = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000dbba000000190080200000044a5044a0000000b49444154789c6360800100"
        "000a00017f80745e0000000049454e44ae426082");
    const core::Result refused = decodePicture(impossible, back, QStringLiteral("enorme.png"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.problem().text,
              QStringLiteral("No se pudo leer la imagen enorme.png.\nEs demasiado grande: 900000 × 400 puntos."));
    EXPECT_TRUE(back.isNull());
}

TEST(PictureFiles, ANarrowPicturesRowGivesOnlyTheCellsItHas)
{
    canvas::ScoreCanvas canvas;
    canvas.fill(0);
    SettingsRowValues values;
    values.tempo = 4000;
    values.antiColourChannel = 3;
    for (std::size_t c = 0; c < 16; ++c) {
        values.program[c] = 5;
        values.pan[c] = 30;
        values.volume[c] = 90;
        values.enabled[c] = true;
    }
    writeSettingsRow(canvas, values);
    const SettingsRowRead narrow = readSettingsRow(canvas, 20); // a picture 20 columns wide
    EXPECT_EQ(narrow.tempo, 4000);
    EXPECT_EQ(narrow.antiColourChannel, 3);
    EXPECT_EQ(narrow.program[15], 5);
    EXPECT_EQ(narrow.pan[1], 30);
    EXPECT_FALSE(narrow.pan[2]) << "column 20 is past the picture";
    for (std::size_t c = 0; c < 16; ++c) {
        EXPECT_FALSE(narrow.volume[c]) << c;
        EXPECT_FALSE(narrow.enabled[c]) << c;
    }
    EXPECT_EQ(readSettingsRow(canvas).volume[15], 90) << "a picture as wide as the row gives all";
}

// A picture becomes the whole canvas, drawn as it is or scaled to the canvas's height:
// nothing of the score before it stays beside a picture narrower than the canvas.
TEST(PictureFiles, APlacedPictureLeavesNothingOfTheOldScoreBesideIt)
{
    for (const bool stretch : {false, true}) {
        canvas::ScoreCanvas canvas;
        canvas.setBackgroundColour(0xFFFFFF);
        canvas.fill(0x0000FF); // the old score, everywhere
        QImage picture(300, stretch ? 400 : 129, QImage::Format_RGB32);
        picture.fill(qRgb(0, 200, 0));
        ASSERT_TRUE(placePicture(canvas, picture, stretch));
        EXPECT_EQ(canvas.width(), canvas::ScoreCanvas::DefaultWidth);
        EXPECT_EQ(canvas.GetPixel(10, 60), core::colourvalue::fromRgb(qRgb(0, 200, 0))) << stretch;
        for (const int x : {300, 500, 724})
            EXPECT_EQ(canvas.GetPixel(x, 60), 0xFFFFFFu) << "column " << x << (stretch ? " scaled" : "");
    }
}

TEST(RecentFiles, ThePathGoesOnTopOnceAndTheOldestFallsOut)
{
    RecentFileList list;
    for (const char* p : {"a.bmp", "b.mid", "c.bmp", "d.bmp"})
        addRecentFile(list, QLatin1String(p));
    EXPECT_EQ(list, (RecentFileList{"d.bmp", "c.bmp", "b.mid", "a.bmp"}));
    addRecentFile(list, QStringLiteral("b.mid")); // listed: moves up, nothing falls out
    EXPECT_EQ(list, (RecentFileList{"b.mid", "d.bmp", "c.bmp", "a.bmp"}));
    addRecentFile(list, QStringLiteral("b.mid"));
    EXPECT_EQ(list, (RecentFileList{"b.mid", "d.bmp", "c.bmp", "a.bmp"}));
    addRecentFile(list, QStringLiteral("e.bmp")); // a fifth: the oldest goes
    EXPECT_EQ(list, (RecentFileList{"e.bmp", "b.mid", "d.bmp", "c.bmp"}));
    addRecentFile(list, QStringLiteral("E.bmp")); // compared exactly
    EXPECT_EQ(list[0], QStringLiteral("E.bmp"));
    EXPECT_EQ(list[1], QStringLiteral("e.bmp"));

    EXPECT_TRUE(opensAsMidi(QStringLiteral("/x/song.mid")));
    EXPECT_TRUE(opensAsMidi(QStringLiteral("SONG.MID")));
    EXPECT_TRUE(opensAsMidi(QStringLiteral("song.Mid"))) << "any case";
    EXPECT_FALSE(opensAsMidi(QStringLiteral("song.bmp")));
}

namespace {

QByteArray le32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// An enhanced metafile of 40 x 20 with the given records between its header and its end.
QByteArray enhanced(const QByteArray& records)
{
    QByteArray header = le32(1) + le32(88) + le32(0) + le32(0) + le32(39) + le32(19) + QByteArray(16, '\0') +
                        le32(0x464D4520) + le32(0x10000) + QByteArray(40, '\0');
    return header + records + le32(14) + le32(20) + le32(0) + le32(16) + le32(20);
}

QByteArray record(std::uint32_t type, const QByteArray& data)
{
    return le32(type) + le32(std::uint32_t(8 + data.size())) + data;
}

} // namespace

// The frame of a very wide canvas: a million columns are 26 458 333 hundredths of a
// millimetre, which an int cannot hold on the way (times 2540) but a metafile can.
TEST(Metafiles, TheFrameOfAVeryWideCanvasIsRight)
{
    struct Case {
        int pixels;
        std::int32_t hundredths;
    } cases[] = {{96, 2540}, {725, 19182}, {845467, 22369647}, {1000000, 26458333}};
    for (const Case& c : cases)
        EXPECT_EQ(metafileFrame(c.pixels), c.hundredths) << c.pixels;
}

TEST(Metafiles, TheCommonDrawingRecordsAreDrawn)
{
    const QByteArray brush = record(39, le32(1) + le32(0) + le32(0x0000FF) + le32(0));         // red brush 1
    const QByteArray pen = record(38, le32(2) + le32(0) + le32(1) + le32(0) + le32(0x00FF00)); // green pen 2
    const QByteArray rectangle = record(43, le32(2) + le32(2) + le32(12) + le32(12));
    const QByteArray line = record(27, le32(20) + le32(15)) + record(54, le32(38) + le32(15));
    QString error;
    const QImage picture = readMetafile(
        enhanced(record(37, le32(1)) + brush + record(37, le32(1)) + pen + record(37, le32(2)) + rectangle + line),
        error);
    ASSERT_FALSE(picture.isNull()) << qPrintable(error);
    EXPECT_EQ(picture.size(), QSize(40, 20));
    EXPECT_EQ(picture.pixel(6, 6) & 0xFFFFFF, 0xFF0000u) << "the rectangle filled with the red brush";
    EXPECT_EQ(picture.pixel(30, 15) & 0xFFFFFF, 0x00FF00u) << "the green line";
    EXPECT_EQ(picture.pixel(30, 5) & 0xFFFFFF, 0xFFFFFFu);
}

// Positions at the ends of the 32-bit range, in a picture whose frame may itself lie there:
// what reaches into the picture is drawn, and nothing overflows on the way.
TEST(Metafiles, PositionsAtTheEndsOfTheRangeAreDrawnWithoutOverflow)
{
    constexpr std::int32_t Least = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Most = std::numeric_limits<std::int32_t>::max();
    const auto s32 = [](std::int32_t v) { return le32(std::uint32_t(v)); };
    const auto framed = [&](std::int32_t left, std::int32_t top, const QByteArray& records) {
        QByteArray b = enhanced(records);
        qToLittleEndian<std::uint32_t>(std::uint32_t(left), b.data() + 8);
        qToLittleEndian<std::uint32_t>(std::uint32_t(top), b.data() + 12);
        qToLittleEndian<std::uint32_t>(std::uint32_t(left + 39), b.data() + 16);
        qToLittleEndian<std::uint32_t>(std::uint32_t(top + 19), b.data() + 20);
        return b;
    };
    const QByteArray blackBrush = record(39, le32(1) + le32(0) + le32(0) + le32(0)) + record(37, le32(1));
    struct Case {
        const char* what;
        QByteArray bytes;
        QPoint black; // a pixel the drawing covers
    } cases[] = {
        {"a line across the whole range",
         enhanced(record(27, s32(Least) + s32(5)) + record(54, s32(Most) + s32(5))),
         {20, 5}},
        {"a rectangle from the least to the most",
         enhanced(blackBrush + record(43, s32(Least) + s32(Least) + s32(Most) + s32(Most))),
         {20, 10}},
        {"a polyline from the far ends",
         enhanced(record(4, QByteArray(16, '\0') + le32(2) + s32(Least) + s32(8) + s32(Most) + s32(8))),
         {30, 8}},
        {"a frame at the least position",
         framed(Least, Least, record(27, s32(Least) + s32(Least + 3)) + record(54, s32(Least + 39) + s32(Least + 3))),
         {10, 3}},
        {"a frame at the most position",
         framed(Most - 39, Most - 19, blackBrush + record(43, s32(Most - 39) + s32(Most - 19) + s32(Most) + s32(Most))),
         {20, 10}},
    };
    for (const Case& c : cases) {
        QString error;
        const QImage picture = readMetafile(c.bytes, error);
        ASSERT_FALSE(picture.isNull()) << c.what << ": " << qPrintable(error);
        EXPECT_EQ(picture.pixel(c.black) & 0xFFFFFF, 0u) << c.what;
    }
}

TEST(Metafiles, DamagedOrImpossibleMetafilesAreRefused)
{
    QString error;
    const QByteArray good = enhanced(record(43, le32(2) + le32(2) + le32(12) + le32(12)));
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a record past the end", good.left(good.size() - 30) + le32(43) + le32(400)},
        {"a record of odd length", enhanced(le32(43) + le32(10) + QByteArray(2, '\0'))},
        {"an impossible size",
         [] {
             QByteArray b = enhanced({});
             qToLittleEndian<std::uint32_t>(0x7FFFFFF0, b.data() + 16);
             return b;
         }()},
        {"an old metafile without a size", QByteArray::fromHex("0100090000030C0000000000000000000300000000 00")},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_TRUE(readMetafile(c.bytes, error).isNull()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // An old metafile cannot hold more than 32767 columns.
    canvas::ScoreCanvas wide(40000);
    const core::Result saved = savePictureFile(QDir::temp().filePath(QStringLiteral("lumisona-ancho.wmf")), wide);
    EXPECT_EQ(saved.kind(), core::ProblemKind::TooLarge);
    EXPECT_TRUE(saved.text().contains(QStringLiteral("32767"))) << qPrintable(saved.text());
}

} // namespace lumisona::pictures
