#pragma once

#include "ValueBoxesChart.h"
#include "core/Context.h"
#include "views/ChartImage.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tarvik {

class FlexGrid;

// The value boxes of the last benchmark run: one box per unit of Business_Ratio, chained
// corner to corner, with the legend grid beside them. The picture is laid out on a canvas of
// 96-DPI pixels and scaled to the window.
class Frm_Value_Boxes : public QWidget
{
    Q_OBJECT
public:
    // Reads Business_Ratio on the state's connection.
    explicit Frm_Value_Boxes(Context &ctx, QWidget *parent = nullptr);
    // From rows read before (the command line's export).
    Frm_Value_Boxes(Context &ctx, const QList<ValueBoxRow> &rows, QWidget *parent = nullptr);

    const QList<ValueBoxRow> &rows() const { return m_rows; }
    const ValueBoxesChart::Layout &chart() const { return m_chart; }
    // Canvas pixels to window pixels: the scale and where the canvas starts.
    double scale() const { return m_scale; }
    QPointF canvasOffset() const { return m_offset; }

    // The picture at `size` (the window's own size when empty), without the Close button.
    QImage picture(QSize size = {});
    // Draws the picture at `size` through `painter`, without the Close button: the window
    // itself when it has that size, else a copy laid out for it.
    void drawPicture(QPainter &painter, QSize size);
    // Writes the picture at `size` (the window's own when empty) as PNG or SVG, all or
    // nothing; false, with the reason in `error`, when the file cannot be written.
    bool save(const QString &path, ImageFormat format, QSize size, QString &error);

    QLabel *lbl_header = nullptr;
    QLabel *lbl_Period = nullptr;
    QLabel *lbl_Currency = nullptr;
    FlexGrid *flexData = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private slots:
    void OKButton_Click();

private:
    void build();
    void Form_Load(bool readRows);
    bool createRS();
    void fillMSFlex();
    void placeElements();
    // The legend's columns within its width, the vertical scroll bar's included.
    void fitLegendWidth();

    Context &m_ctx;
    QList<ValueBoxRow> m_rows;
    ValueBoxesChart::Layout m_chart;
    double m_scale = 1.0;
    QPointF m_offset;
};

} // namespace tarvik
