/*
 * Asks for a file name and a picture size and passes them, with a stored draw function, to
 * writeImage. Save checks the name first, then the size, then whether the chart still exists, and
 * stops at the first that fails. The chart belongs to another window and can vanish while this
 * modeless dialog is open, so it is held through a guarded pointer.
 */
#include "Frm_Export_Chart.h"

#include "ChartImage.h"
#include "VtChart.h"
#include "core/Messages.h"
#include "widgets/Controls.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tarvik {

// The draw function holds the chart as a plain pointer. It may do so because the same chart is
// passed on as the source, whose guarded pointer is tested before each drawing.
Frm_Export_Chart::Frm_Export_Chart(Messages &messages, VtChart *chart, QWidget *parent)
    : Frm_Export_Chart(
          messages, chart, [chart](QPainter *p, const QRectF &r) { chart->render(p, r); }, parent)
{
}

Frm_Export_Chart::Frm_Export_Chart(Messages &messages, QWidget *source, DrawFunction draw, QWidget *parent)
    : QDialog(parent)
    , m_messages(messages)
    , m_source(source)
    , m_draw(std::move(draw))
{
    setObjectName(QStringLiteral("Frm_Export_Chart"));
    setWindowTitle(Title);
    Txt_File = named(new QLineEdit(this), "Txt_File");
    Txt_File->setMinimumWidth(320);
    Txt_File->setText(QDir::current().filePath(QStringLiteral("chart.png")));
    Cmd_Browse = button(this, "Cmd_Browse", QStringLiteral("&Browse..."));
    Txt_Width = named(new QLineEdit(QString::number(DefaultImageSize.width()), this), "Txt_Width");
    Txt_Height = named(new QLineEdit(QString::number(DefaultImageSize.height()), this), "Txt_Height");
    Cmd_Save = button(this, "Cmd_Save", QStringLiteral("&Save"));
    Cmd_Save->setDefault(true);
    Cmd_Cancel = button(this, "Cmd_Cancel", QStringLiteral("Cancel"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(Txt_File, 1);
    fileRow->addWidget(Cmd_Browse);
    auto *form = new QFormLayout;
    auto *fileLabel = new QLabel(QStringLiteral("&Picture file (.png or .svg):"), this);
    // The buddy gives the label's "&" letter its effect: Alt with that letter moves the focus to
    // the box.
    fileLabel->setBuddy(Txt_File);
    form->addRow(fileLabel, fileRow);
    auto *widthLabel = new QLabel(QStringLiteral("&Width in pixels (PNG):"), this);
    widthLabel->setBuddy(Txt_Width);
    form->addRow(widthLabel, Txt_Width);
    auto *heightLabel = new QLabel(QStringLiteral("H&eight in pixels (PNG):"), this);
    heightLabel->setBuddy(Txt_Height);
    form->addRow(heightLabel, Txt_Height);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_Save);
    buttons->addWidget(Cmd_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(Cmd_Browse, &QPushButton::clicked, this, &Frm_Export_Chart::Cmd_Browse_Click);
    connect(Cmd_Save, &QPushButton::clicked, this, &Frm_Export_Chart::Cmd_Save_Click);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Frm_Export_Chart::Cmd_Browse_Click()
{
    const QString path = QFileDialog::getSaveFileName(this, Title, Txt_File->text(),
                                                      QStringLiteral("PNG image (*.png);;SVG image (*.svg)"));
    // A cancelled file dialog returns an empty path, and the typed name stays.
    if (!path.isEmpty())
        Txt_File->setText(path);
}

void Frm_Export_Chart::Cmd_Save_Click()
{
    const QString path = Txt_File->text().trimmed();
    const std::optional<ImageFormat> format = imageFormatOf(path);
    // A bare ".png" has a known ending but an empty base name, so it is refused as well.
    if (!format || QFileInfo(path).completeBaseName().isEmpty()) {
        m_messages.inform(BadFileMessage, Title, Messages::Icon::Exclamation);
        Txt_File->setFocus();
        return;
    }
    // Joined as "1600x1000" so that parseImageSize applies its own limits. An SVG needs the size
    // too, as its view box.
    const std::optional<QSize> size = parseImageSize(Txt_Width->text() + QLatin1Char('x') + Txt_Height->text());
    if (!size) {
        m_messages.inform(BadSizeMessage, Title, Messages::Icon::Exclamation);
        Txt_Width->setFocus();
        return;
    }
    // The guarded pointer turns null when the chart is destroyed; the dialog then closes without
    // touching the file.
    if (!m_source) {
        reject();
        return;
    }
    const QPointer<QWidget> source = m_source;
    // The lambda has its own guarded copy and asks again at the moment of drawing, because m_draw
    // may reach the chart through a plain pointer.
    const auto failure = writeImage(path, *format, *size, [source, this](QPainter *p, const QRectF &r) {
        if (source)
            m_draw(p, r);
    });
    if (failure) {
        m_messages.inform(*failure, Title, Messages::Icon::Exclamation);
        Txt_File->setFocus();
        return;
    }
    accept();
}

} // namespace tarvik
