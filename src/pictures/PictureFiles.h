#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <optional>

#include "canvas/ScoreCanvas.h"
#include "core/Result.h"

namespace lumisona::pictures {

// The settings row, row 128 of a saved picture: the tempo and each channel's setup, every
// value stored as a pixel's colour value.
struct SettingsRowValues {
    int tempo = 5000;           // the tempo slider, 2000..50000
    int antiColourChannel = 16; // 1..16
    std::array<int, 16> program{};
    std::array<int, 16> pan{};
    std::array<int, 16> volume{};
    std::array<int, 16> device{};
    std::array<int, 16> outputChannel{};
    std::array<bool, 16> enabled{};
    std::uint32_t timeDivision = 120; // ticks per quarter note, 1..144
};

// What a picture's row gives back: a value outside its range keeps the current setting, and a
// row whose tempo is outside the slider's range is no settings row at all (nothing is given).
struct SettingsRowRead {
    std::optional<int> tempo;
    std::optional<int> antiColourChannel;
    std::array<std::optional<int>, 16> program;
    std::array<std::optional<int>, 16> pan;
    std::array<std::optional<int>, 16> volume;
    std::array<std::optional<int>, 16> device;
    std::array<std::optional<int>, 16> outputChannel;
    std::array<std::optional<bool>, 16> enabled;
    // Pictures written before the division was kept have none: they play at division 120.
    std::optional<std::uint32_t> timeDivision;
};

void writeSettingsRow(canvas::ScoreCanvas& canvas, const SettingsRowValues& values);
// Only the first `columns` cells are read (the width of the picture that was placed): the
// cells a narrower picture does not have are no settings.
SettingsRowRead readSettingsRow(const canvas::ScoreCanvas& canvas, int columns = canvas::ScoreCanvas::DefaultWidth);

// What a picture is saved as, by the extension exactly as written (".bmp" or ".BMP", ...).
enum class PictureFormat { Unknown, Bitmap, Png, Icon, EnhancedMetafile, OldMetafile };
PictureFormat pictureFormat(const QString& path);

// Saves the canvas, all 129 rows, as a 24-bit bitmap, a PNG or a metafile holding it as
// one bitmap (pixel for pixel), or as a 32 x 32 icon of the whole canvas. Written all at once: a failure, or an
// extension this program cannot write, leaves no file and any earlier file as it was, and says why.
core::Result savePictureFile(const QString& path, const canvas::ScoreCanvas& canvas);

// The canvas becomes the picture: the picture's width (at least the canvas's default
// width), the picture drawn at the top-left, or stretched over all 129 rows when
// `stretch`, and the background colour past it. False, and the canvas as it was, when
// there is no memory.
bool placePicture(canvas::ScoreCanvas& canvas, const QImage& picture, bool stretch);

// Loads a picture file into `picture`; a failure leaves it null and says why.
core::Result loadPicture(const QString& path, QImage& picture);
// The same for the bytes of a file (`name` only for the message).
core::Result decodePicture(const QByteArray& bytes, QImage& picture, const QString& name = {});

} // namespace lumisona::pictures
