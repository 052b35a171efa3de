/*
 * Renders whatever a draw function paints, either into a PNG or SVG file or onto one printed page.
 * For a file, the caller gets the format from the name and the size from text, then hands both to
 * writeImage, which opens the output, draws, and commits once at the end. In each case the draw
 * function sees a rectangle starting at 0,0 and need not know its target.
 */
#include "ChartImage.h"

#include "core/OutputFile.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSvgGenerator>

namespace tarvik {

namespace {

constexpr int LargestSide = 20000;

QString failure(const QString &path, const QString &reason)
{
    // Both values go in with one arg call, so a "%2" inside the path is not taken for the place of
    // the reason.
    return QStringLiteral("The chart could not be written to \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

std::optional<ImageFormat> imageFormatOf(const QString &path)
{
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return ImageFormat::Png;
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        return ImageFormat::Svg;
    return std::nullopt;
}

std::optional<QSize> parseImageSize(const QString &text)
{
    // Six digits at most keep toInt from overflowing: 999999 still converts and is then refused by
    // the limit below.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,6})\\s*[xX×]\\s*(\\d{1,6})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int w = m.captured(1).toInt();
    const int h = m.captured(2).toInt();
    if (w < 1 || h < 1 || w > LargestSide || h > LargestSide)
        return std::nullopt;
    return QSize(w, h);
}

std::optional<QString> writeImage(const QString &path, ImageFormat format, QSize size, const DrawFunction &draw)
{
    // Tested again because a size need not come from parseImageSize.
    if (size.width() < 1 || size.height() < 1 || size.width() > LargestSide || size.height() > LargestSide)
        return failure(path, QStringLiteral("the size %1x%2 is not possible").arg(size.width()).arg(size.height()));
    OutputFile file(path);
    if (auto e = file.open())
        return failure(path, *e);
    const QRectF target(QPointF(0, 0), QSizeF(size));
    if (format == ImageFormat::Png) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A failed allocation gives a null image. The largest size needs 20000 x 20000 x 4 bytes,
        // 1.6 billion.
        if (image.isNull())
            return failure(path, QStringLiteral("not enough memory for a picture of this size"));
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::white);
        QPainter painter(&image);
        draw(&painter, target);
        painter.end();
        // Encoded in memory, then written: a write error inside the PNG library jumps past Qt's
        // copy of the image (a leak), and the file's own write keeps the system's reason.
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            file.fail(QStringLiteral("the picture could not be encoded"));
        else
            file.device()->write(encoded);
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(file.device());
        svg.setSize(size);
        svg.setResolution(96); // the size in CSS pixels
        // With the view box equal to the size, one drawing unit is one pixel.
        svg.setViewBox(target);
        svg.setTitle(QStringLiteral("Tarvik chart"));
        QPainter painter;
        if (!painter.begin(&svg))
            return failure(path, file.failed() ? *file.commit() : QStringLiteral("the picture could not be started"));
        painter.fillRect(target, Qt::white);
        draw(&painter, target);
        painter.end(); // the generator writes the document here
    }
    if (auto e = file.commit())
        return failure(path, *e);
    return std::nullopt;
}

void printChartPage(QPrinter &printer, const DrawFunction &draw)
{
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QPainter painter;
    // A printer that cannot start leaves without drawing and without a report.
    if (!painter.begin(&printer))
        return;
    const QRectF page = printer.pageLayout().paintRect(QPageLayout::Point);
    // A point is 1/72 inch and a layout unit 1/96 inch: a width of 720 points becomes 960 units.
    const QSizeF layout(page.width() * 96.0 / 72.0, page.height() * 96.0 / 72.0);
    const QRect device = printer.pageLayout().paintRectPixels(printer.resolution());
    // Maps the layout onto device pixels: 960 units are 10 inches, at 300 dpi 3000 pixels, a
    // factor of 3.125.
    painter.scale(device.width() / layout.width(), device.height() / layout.height());
    draw(&painter, QRectF(QPointF(0, 0), layout));
    painter.end();
}

} // namespace tarvik
