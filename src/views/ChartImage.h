#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QPrinter;
class QRectF;

namespace tarvik {

// Picture files of a chart (or of anything drawn like one): PNG at a pixel size, SVG.
enum class ImageFormat { Png, Svg };

inline constexpr QSize DefaultImageSize{1600, 1000};

// The format a file name asks for by its ending (.png, .svg; any case); none for others.
std::optional<ImageFormat> imageFormatOf(const QString &path);

// Draws through `draw` into a picture of `size` and writes it to `path`, all or nothing: the
// picture goes to a temporary file beside it that replaces `path` only when complete, so a
// failure leaves no partial file and an existing file as it was. The text of the failure, or
// none.
using DrawFunction = std::function<void(QPainter *, const QRectF &)>;
std::optional<QString> writeImage(const QString &path, ImageFormat format, QSize size, const DrawFunction &draw);

// Prints through `draw` on one landscape page with 10 mm margins, laid out as on a screen of
// the page's size and stretched over the whole page.
void printChartPage(QPrinter &printer, const DrawFunction &draw);

// Reads "WxH" (both whole numbers from 1 to 20000); none for anything else.
std::optional<QSize> parseImageSize(const QString &text);

} // namespace tarvik
