/*
 * Shows a chart of the units' value boxes beside a legend table in one window, and writes the same
 * picture to PNG or SVG. Each constructor builds the widgets and then loads: one has the rows read
 * from the database, the other takes rows handed to it. The chart layout and the table are both
 * made from m_rows. Positions are kept in canvas pixels, and placeElements derives m_scale and
 * m_offset from the window size; the child widgets and paintEvent share these two values, so chart
 * and legend stay aligned. Export renders the widget itself, or a copy of it when another size is
 * asked for.
 */
#include "Frm_Value_Boxes.h"

#include "core/ShownText.h"

#include "core/NumberPattern.h"
#include "store/Connections.h"
#include "widgets/Controls.h"
#include "widgets/FlexGrid.h"
#include "widgets/Fonts.h"
#include "widgets/GridExport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace tarvik {

namespace {

// The fixed elements in canvas pixels (96 DPI).
const QRect HeaderRect(160, 32, 417, 41);
const QRect PeriodRect(200, 88, 225, 25);
const QRect CurrencyRect(464, 88, 185, 25);
const QRect LegendRect(400, 200, 351, 319);
const QRect ButtonRect(672, 536, 81, 28);
// Legend column widths in twips; the canvas's pixels are at 96 DPI (15 twips each).
const int LegendTwips[] = {300, 1300, 1200, 1200, 1100};
constexpr double CanvasDpi = 96.0;

const QColor OcfdColour(255, 0, 0);
const QColor OcfColour(0, 128, 16);

// Sizes are set in pixels, so the text follows the canvas scale and not the screen's own DPI. For
// example, 12 points at scale 1.5 give 12 * 96 / 72 * 1.5 = 24 pixels. The floor of 1 is there
// because Qt refuses a pixel size of zero.
QFont pointFont(double points, double scale, bool bold = false, bool italic = false)
{
    QFont f(sheetFontFamily());
    f.setPixelSize(qMax(1, int(std::lround(points * 96.0 / 72.0 * scale))));
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

} // namespace

// build must run before Form_Load, which writes into the labels and the grid that build creates.
Frm_Value_Boxes::Frm_Value_Boxes(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    build();
    Form_Load(true);
}

// Shows the given rows without a query; drawPicture relies on this for a copy with the same
// figures as the window.
Frm_Value_Boxes::Frm_Value_Boxes(Context &ctx, const QList<ValueBoxRow> &rows, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_rows(rows)
{
    build();
    Form_Load(false);
}

void Frm_Value_Boxes::build()
{
    setObjectName(QStringLiteral("Frm_Value_Boxes"));
    setWindowTitle(QStringLiteral("Value Boxes"));
    // A window of its own with a dialog's frame: no minimize or maximize box, no task bar entry.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing destroys the object, so whoever keeps a pointer to this window needs one that
    // notices, such as a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Button, pal.color(QPalette::ToolTipBase));
    setPalette(pal);
    setAutoFillBackground(true);

    lbl_header = named(new QLabel(QStringLiteral("Benchmarking: CVA Value Boxes"), this), "lbl_header");
    lbl_header->setAlignment(Qt::AlignCenter);
    lbl_Period = named(new QLabel(this), "lbl_Period");
    lbl_Currency = named(new QLabel(this), "lbl_Currency");
    flexData = named(new FlexGrid(this), "flexData");
    flexData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    flexData->setSelectionMode(QAbstractItemView::NoSelection);
    flexData->setFocusPolicy(Qt::NoFocus);
    flexData->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    flexData->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    flexData->setPalette(pal);
    GridExport::install(flexData, m_ctx.messages, QStringLiteral("Value Boxes"));
    OKButton = named(new QPushButton(QStringLiteral("&Close"), this), "OKButton");
    OKButton->setDefault(true);
    QPalette grey = OKButton->palette();
    grey.setColor(QPalette::Button, QColor(192, 192, 192));
    OKButton->setPalette(grey);
    connect(OKButton, &QPushButton::clicked, this, &Frm_Value_Boxes::OKButton_Click);

    // The smallest size at which the fixed elements are as large as at 96 DPI.
    const double dpi = logicalDpiX() / 96.0;
    setMinimumSize(
        QSize(int(ValueBoxesChart::Canvas.width() * dpi * 0.75), int(ValueBoxesChart::Canvas.height() * dpi * 0.75)));
    // The window opens at the canvas size times the screen's DPI over 96, so at 120 DPI m_scale
    // starts near 1.25.
    resize(QSize(int(ValueBoxesChart::Canvas.width() * dpi), int(ValueBoxesChart::Canvas.height() * dpi)));
}

// The order matters: the chart and the legend are made from m_rows, and placeElements measures the
// cells that fillMSFlex has filled. createRS reports a failure itself, and loading then goes on
// with what m_rows holds.
void Frm_Value_Boxes::Form_Load(bool readRows)
{
    const Global_Variables &g = m_ctx.g;
    lbl_Currency->setText(QStringLiteral("Currency: ") + g.Quantity_Suffix.toString() +
                          g.Currency_Abbreviation.toString());
    lbl_Period->setText(QStringLiteral("Period: ") + g.Period_From.toString() + QStringLiteral(" - ") +
                        QString::number(g.Period_To));
    if (readRows)
        createRS();
    m_chart = ValueBoxesChart::layout(m_rows);
    fillMSFlex();
    placeElements();
}

// valueBoxRows fills m_rows and hands back an error text on failure, or nothing on success.
bool Frm_Value_Boxes::createRS()
{
    if (auto e = valueBoxRows(m_ctx.db.Main_Database, m_rows)) {
        m_ctx.messages.error(*e, QStringLiteral(" "));
        return false;
    }
    return true;
}

// The grid has one heading row, one row per unit and a closing Summary row, hence n + 2. With
// three units, k runs from 0 to 3 and the Summary lands in row 4; with none, the Summary stands
// alone with zero amounts.
void Frm_Value_Boxes::fillMSFlex()
{
    const QString f = Number_Format(m_ctx.g);
    const int n = int(m_rows.size());
    flexData->setRows(n + 2);
    flexData->setFixedRows(1);
    flexData->setFixedCols(1);
    // The bars divide five columns, the number that LegendTwips and the loops over the columns
    // count on.
    flexData->setFormatString(QStringLiteral("|<Business Unit|>OCFD|>OCF|^CVA Index"));
    double ocfd = 0.0;
    double ocf = 0.0;
    for (int k = 0; k <= n; ++k) {
        const int row = k + 1;
        ValueBoxRow r;
        if (k < n) {
            r = m_rows.at(k);
            ocfd += r.ocfd;
            ocf += r.ocf;
            flexData->setTextMatrix(row, 0, QString::number(row));
        } else {
            // The Summary's index is worked out from the summed amounts; it is neither a sum nor
            // an average of the units' indexes.
            r = {QStringLiteral("Summary"), ocfd, ocf};
            flexData->setTextMatrix(row, 0, QString());
        }
        flexData->setTextMatrix(row, 1, shownName(r.name));
        flexData->setTextMatrix(row, 2, formatNumber(r.ocfd, f));
        flexData->setTextMatrix(row, 3, formatNumber(r.ocf, f));
        flexData->setTextMatrix(row, 4, formatNumber(r.index(), QStringLiteral("0.00")));
    }
    for (int row = 0; row < n + 2; ++row) {
        flexData->setCellForeColor(row, 2, OcfdColour);
        flexData->setCellForeColor(row, 3, OcfColour);
    }
    for (int c = 0; c < 5; ++c)
        flexData->setCellFontBold(0, c, true);
    for (int c = 1; c < 5; ++c)
        flexData->setCellFontBold(n + 1, c, true);
}

void Frm_Value_Boxes::placeElements()
{
    const QSize canvas = ValueBoxesChart::Canvas;
    // The smaller ratio wins, so the whole canvas fits with its proportions kept, and the offset
    // centres it. A window 1.5 times as wide and 1.2 times as high as the canvas gets scale 1.2,
    // with the spare width split between left and right.
    m_scale = std::min(width() / double(canvas.width()), height() / double(canvas.height()));
    m_offset = QPointF((width() - canvas.width() * m_scale) / 2.0, (height() - canvas.height() * m_scale) / 2.0);
    auto place = [&](QWidget *w, const QRect &r) {
        w->setGeometry(QRectF(m_offset.x() + r.x() * m_scale, m_offset.y() + r.y() * m_scale, r.width() * m_scale,
                              r.height() * m_scale)
                           .toRect());
    };
    place(lbl_header, HeaderRect);
    place(lbl_Period, PeriodRect);
    place(lbl_Currency, CurrencyRect);
    place(flexData, LegendRect);
    place(OKButton, ButtonRect);
    lbl_header->setFont(pointFont(18, m_scale, true, true));
    lbl_Period->setFont(pointFont(12, m_scale, true));
    lbl_Currency->setFont(pointFont(12, m_scale, true));
    OKButton->setFont(pointFont(8, m_scale));
    const QFont gridFont = pointFont(8, m_scale);
    flexData->setFont(gridFont);
    // A cell with a font of its own does not follow the grid's font, so each gets the new size
    // here while keeping the bold set by fillMSFlex.
    for (int row = 0; row < flexData->rows(); ++row)
        for (int c = 0; c < flexData->cols(); ++c)
            if (QTableWidgetItem *it = flexData->item(row, c)) {
                QFont f = gridFont;
                f.setBold(it->font().bold());
                it->setFont(f);
            }
    flexData->verticalHeader()->setDefaultSectionSize(int(std::lround(QFontMetricsF(gridFont).height() * 1.4)));
    for (int c = 0; c < 5; ++c) {
        // Each call starts again from the fixed widths, which undoes what fitLegendWidth took away
        // at an earlier size. The 1300 twips of the names are about 87 canvas pixels, or about 130
        // at scale 1.5.
        flexData->setColumnWidth(c, int(std::lround(twipsAtDpi(LegendTwips[c], CanvasDpi) * m_scale)));
        // A long name or amount is shown whole; the grid scrolls instead.
        flexData->fitColWidthToContents(c);
    }
    // This comes last because it measures with the font, row height and column widths set above.
    fitLegendWidth();
}

void Frm_Value_Boxes::fitLegendWidth()
{
    // Many units bring the vertical scroll bar, which takes its width from the columns: the
    // names' column gives up that room (down to its heading), so that the figures and the
    // CVA Index heading stay whole.
    const QSize inner = flexData->maximumViewportSize();
    // The heading counts among the rows. With rows 20 pixels high and 300 pixels of room, 15 rows
    // fit and the 16th brings the bar.
    const bool scrolls = flexData->rows() * flexData->verticalHeader()->defaultSectionSize() > inner.height();
    const int bar = flexData->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, flexData->verticalScrollBar());
    const int room = inner.width() - (scrolls ? bar : 0);
    int used = 0;
    for (int c = 0; c < 5; ++c)
        used += flexData->columnWidth(c);
    int excess = used - room;
    if (excess <= 0)
        return;
    // Each column gives up what its widest text leaves free, the names first.
    QFont bold = flexData->font();
    bold.setBold(true);
    const QFontMetrics plain(flexData->font()), strong(bold);
    // Each column keeps its widest text plus 8 pixels, measured in bold where the cell is bold.
    // With an excess of 30, a names column 87 wide whose text needs 59 gives up 20, and the
    // remaining 10 are asked of the next column. What no column can give is left to the horizontal
    // scroll bar.
    for (int c : {1, 2, 3, 4}) {
        int needed = 0;
        for (int r = 0; r < flexData->rows(); ++r)
            needed = qMax(needed, (flexData->cellFontBold(r, c) ? strong : plain).horizontalAdvance(flexData->textMatrix(r, c)));
        const int give = qMin(excess, qMax(0, flexData->columnWidth(c) - needed - 8));
        flexData->setColumnWidth(c, flexData->columnWidth(c) - give);
        excess -= give;
        if (excess <= 0)
            return;
    }
}

bool Frm_Value_Boxes::event(QEvent *e)
{
    // Drawn again on every activation, as on every repaint.
    if (e->type() == QEvent::WindowActivate)
        update();
    return QWidget::event(e);
}

void Frm_Value_Boxes::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, m_scale != 1.0);
    // The translation comes before the scaling because m_offset is in window pixels; the other way
    // round it would be multiplied by m_scale.
    p.translate(m_offset);
    p.scale(m_scale, m_scale);
    ValueBoxesChart::paint(p, m_chart, palette());
}

void Frm_Value_Boxes::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeElements();
}

void Frm_Value_Boxes::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    QAction *png = menu.addAction(QStringLiteral("Save Picture as PNG..."));
    menu.addAction(QStringLiteral("Save Picture as SVG..."));
    QAction *chosen = menu.exec(e->globalPos());
    if (!chosen)
        return;
    const bool asPng = chosen == png;
    // Cutting the three dots off the menu text turns it into the dialog's title.
    const QString path = QFileDialog::getSaveFileName(this, chosen->text().chopped(3), QString(),
                                                      asPng ? QStringLiteral("PNG pictures (*.png)")
                                                            : QStringLiteral("SVG drawings (*.svg)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!save(path, asPng ? ImageFormat::Png : ImageFormat::Svg, size(), error))
        m_ctx.messages.inform(error, QStringLiteral("Export"), Messages::Icon::Exclamation);
}

void Frm_Value_Boxes::OKButton_Click()
{
    // The benchmarking window shows itself again when this one is gone.
    close();
}

void Frm_Value_Boxes::drawPicture(QPainter &painter, QSize size)
{
    // Another size than the window's is drawn by a copy laid out for it, so that the
    // window on the screen keeps its own.
    if (!size.isEmpty() && size != this->size()) {
        Frm_Value_Boxes copy(m_ctx, m_rows);
        // The copy lives on the stack, so it must not delete itself on closing.
        copy.setAttribute(Qt::WA_DeleteOnClose, false);
        copy.resize(size);
        // Qt holds back the resize event of a hidden widget, so the copy is laid out directly.
        copy.placeElements();
        copy.drawPicture(painter, size);
        return;
    }
    // The Close button stays out of the picture. isVisibleTo is asked because isVisible is false
    // for every child of a window not yet shown, which would leave the button hidden afterwards.
    const bool buttonShown = OKButton->isVisibleTo(this);
    OKButton->setVisible(false);
    QWidget::render(&painter, QPoint(), QRegion(), DrawWindowBackground | DrawChildren);
    OKButton->setVisible(buttonShown);
}

QImage Frm_Value_Boxes::picture(QSize size)
{
    if (size.isEmpty())
        size = this->size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so it is filled before anything is drawn on it.
    image.fill(palette().color(QPalette::Window));
    QPainter painter(&image);
    drawPicture(painter, size);
    return image;
}

// An empty size means the window's own. The error text is written on failure and left untouched on
// success.
bool Frm_Value_Boxes::save(const QString &path, ImageFormat format, QSize size, QString &error)
{
    if (size.isEmpty())
        size = this->size();
    if (auto failure = writeImage(path, format, size, [&](QPainter *p, const QRectF &) { drawPicture(*p, size); })) {
        error = *failure;
        return false;
    }
    return true;
}

} // namespace tarvik
