#include "Print_Reports.h"

#include "frm_Report.h"
#include "views/VtChart.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>

#include <memory>

namespace tarvik::Print_Reports {

namespace {

PrinterQuestion &printerQuestion()
{
    static PrinterQuestion q = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return q;
}

PrinterQuestion &pageSetupQuestion()
{
    static PrinterQuestion q = [](QPrinter &printer, QWidget *parent) {
        QPageSetupDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return q;
}

QFont footerFont()
{
    QFont font(QStringLiteral("Sans Serif"), 7);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

qreal footerHeight(QPrinter &printer)
{
    return QFontMetricsF(footerFont(), &printer).height() * 2.5;
}

// The figures of a grid as an HTML table, as the grid shows them (its number formats, its
// visible columns), under the window's headings.
QString gridHtml(QWidget *window, QAbstractItemView *view)
{
    auto esc = [](const QString &t) { return t.toHtmlEscaped(); };
    QString html = QStringLiteral("<html><body style=\"font-family: 'DejaVu Sans', Arial, sans-serif; font-size: 8pt;\">");
    for (const char *name : {"lbl_BU", "lbl_Currency"})
        if (auto *l = window->findChild<QLabel *>(QString::fromLatin1(name)); l && !l->text().isEmpty())
            html += QString::fromLatin1(name[4] == 'B' ? "<h2>%1</h2>" : "<p><b>%1</b></p>").arg(esc(l->text()));
    QAbstractItemModel *model = view->model();
    auto *table = qobject_cast<QTableView *>(view);
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse;\"><thead><tr>");
    QList<int> columns;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!table || !table->isColumnHidden(c))
            columns << c;
    for (int c : columns)
        html += QStringLiteral("<th style=\"background-color: #e0e0e0;\">%1</th>")
                    .arg(esc(model->headerData(c, Qt::Horizontal).toString()).replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
    html += QStringLiteral("</tr></thead>");
    for (int r = 0; r < model->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c : columns) {
            const QModelIndex index = model->index(r, c);
            const QVariant value = model->data(index, Qt::DisplayRole);
            QString text = value.toString();
            if (auto *d = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(index)))
                text = d->displayText(value, view->locale());
            const bool number = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
                                || value.typeId() == QMetaType::LongLong;
            html += QStringLiteral("<td align=\"%1\">%2</td>").arg(QLatin1String(number && c != columns.first() ? "right" : "left"), esc(text));
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></body></html>");
}

} // namespace

QPrinter &printer()
{
    static QPrinter *p = new QPrinter(QPrinter::HighResolution);
    return *p;
}

void setPrinterQuestion(PrinterQuestion question)
{
    printerQuestion() = std::move(question);
}

void setPageSetupQuestion(PrinterQuestion question)
{
    pageSetupQuestion() = std::move(question);
}

bool askPrinter(QPrinter &p, QWidget *parent)
{
    return printerQuestion()(p, parent);
}

namespace {
std::optional<QPageLayout::Orientation> &orientationChoice()
{
    static std::optional<QPageLayout::Orientation> chosen;
    return chosen;
}
} // namespace

std::optional<QPageLayout::Orientation> chosenOrientation()
{
    return orientationChoice();
}

void forgetChosenOrientation()
{
    orientationChoice().reset();
}

bool Print_Setup(Context &, QWidget *parent)
{
    // Cancelling leaves the page as it was; the dialog reports no other failure.
    if (!pageSetupQuestion()(printer(), parent))
        return false;
    orientationChoice() = printer().pageLayout().orientation();
    return true;
}

QString viewName(int code)
{
    static const QStringList names = {
        QString(), QString(), QStringLiteral("frm_Cash_Flow_Data"), QStringLiteral("frm_Cash_Flow"),
        QStringLiteral("frm_OCF_OCFD"), QStringLiteral("frm_NPV_Development"), QStringLiteral("frm_sil"),
        QStringLiteral("frm_Categorized_OCFD"), QStringLiteral("frm_Strategic_Investments"),
        QStringLiteral("frm_Value_Drivers"), QStringLiteral("frm_Real_Sales"), QStringLiteral("frm_Margins"),
        QStringLiteral("FRM_Value_Creation"), QStringLiteral("Frm_Value_Simulation"),
    };
    return code >= 0 && code < names.size() ? names.at(code) : QString();
}

QSizeF bodySize(QPrinter &p)
{
    const QRectF page = p.pageRect(QPrinter::DevicePixel);
    const QSizeF body(page.width(), page.height() - footerHeight(p));
    return body.width() < 1 || body.height() < 1 ? QSizeF() : body;
}

bool printDocument(QTextDocument &doc, QPrinter &p, const QString &footer)
{
    const QSizeF body = bodySize(p);
    if (body.isEmpty())
        return false;
    if (doc.documentLayout()->paintDevice() != &p)
        doc.documentLayout()->setPaintDevice(&p);
    if (doc.pageSize() != body)
        doc.setPageSize(body);
    const int pages = doc.pageCount();
    int first = 1;
    int last = pages;
    if (p.printRange() == QPrinter::PageRange && p.fromPage() > 0) {
        first = qMax(1, p.fromPage());
        last = qMin(pages, p.toPage() > 0 ? p.toPage() : pages);
    }
    QPainter painter;
    if (!painter.begin(&p))
        return false;
    const QFont font = footerFont();
    const qreal h = body.height();
    const qreal fh = footerHeight(p);
    for (int page = first; page <= last; ++page) {
        if (page > first)
            p.newPage();
        painter.save();
        const QRectF clip(0, (page - 1) * h, body.width(), h);
        painter.translate(0, -(page - 1) * h);
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(font);
        painter.setPen(QPen(QColor(128, 128, 128), 0));
        const qreal top = h + fh * 0.3;
        painter.drawLine(QPointF(0, top), QPointF(body.width(), top));
        const QRectF text(0, top, body.width(), fh * 0.7);
        painter.setPen(Qt::black);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, footer);
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    }
    return painter.end();
}

bool printImage(QWidget *window, QPrinter &p)
{
    const QPixmap image = window->grab();
    QPainter painter;
    if (image.isNull() || !painter.begin(&p))
        return false;
    const QRectF page(QPointF(0, 0), p.pageRect(QPrinter::DevicePixel).size());
    // The window at the size it has on the screen (by the printer's resolution), smaller
    // only when it would not fit; centred on the page.
    const qreal screenDpi = window->logicalDpiX() > 0 ? window->logicalDpiX() : 96;
    qreal scale = p.resolution() / screenDpi;
    scale = qMin(scale, qMin(page.width() / image.width(), page.height() / image.height()));
    const QSizeF size(image.width() * scale, image.height() * scale);
    const QRectF target(page.left() + (page.width() - size.width()) / 2, page.top() + (page.height() - size.height()) / 2,
                        size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, image, image.rect());
    return painter.end();
}

void Print_Report(Context &ctx, QWidget *activeView)
{
    const int code = ctx.g.Menu_State;
    if (code < 2 || code > 13)
        return;
    // The view the state names must be the one open: after its close box, or a refused
    // period, there is nothing of it to print.
    if (!activeView || activeView->objectName() != viewName(code))
        return;
    QWidget *parent = activeView->window();
    switch (code) {
    case 3:
        openReport(ctx, ReportKind::CashFlow);
        return;
    case 6:
        openReport(ctx, ReportKind::Ledger);
        return;
    case 2: {
        auto *grid = activeView->findChild<QAbstractItemView *>(QStringLiteral("DBGrid1"));
        if (!grid || !grid->model())
            return;
        QTextDocument doc;
        doc.setHtml(gridHtml(activeView, grid));
        QPrinter &p = printer();
        if (!askPrinter(p, parent))
            return;
        if (!printDocument(doc, p, activeView->windowTitle() + QStringLiteral(" \u2013 printed ")
                                          + ctx.clock.today().toString(Qt::ISODate)))
            ctx.messages.plain(QStringLiteral("The printer could not print %1.").arg(activeView->windowTitle()));
        return;
    }
    case 9:
    case 12:
    case 13: {
        QPrinter &p = printer();
        if (!askPrinter(p, parent))
            return;
        if (!printImage(activeView, p))
            ctx.messages.plain(QStringLiteral("The printer could not print %1.").arg(activeView->windowTitle()));
        return;
    }
    default:
        break;
    }
    // The chart views print their chart through the chart control, with its print settings.
    QPrinter &p = printer();
    if (!askPrinter(p, parent))
        return;
    const QPageLayout before = p.pageLayout();
    if (auto *chart = activeView->findChild<VtChart *>())
        chart->print(p);
    else if (!printImage(activeView, p))
        ctx.messages.plain(QStringLiteral("The printer could not print %1.").arg(activeView->windowTitle()));
    p.setPageLayout(before);
}

} // namespace tarvik::Print_Reports
