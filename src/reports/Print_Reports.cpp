/*
 * Prints the view that is open, as the menu state names it: some states open a report, the others
 * put HTML tables, charts or a picture of the window on paper. Print_Report makes the choice, asks
 * for the printer, and hands a paint function to printWhole, which runs it on the printer directly
 * or on a separate one when the output is a PDF file. Tables go from gridHtml through
 * printDocument to printPages, which slices the body and adds the footers. One printer serves the
 * whole program, so settings made in Print_Setup or a print dialog carry over to later prints.
 */
#include "Print_Reports.h"

#include "frm_Report.h"
#include "core/OutputFile.h"
#include "views/Frm_Value_Simulation.h"
#include "views/UncertaintyChart.h"
#include "views/VtChart.h"
#include "widgets/Fonts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QDir>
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

// Holds the one replaceable function that asks for the printer; until setPrinterQuestion swaps it,
// it shows the print dialog. True means go ahead, false means the print is dropped without a
// message.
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

// Turns printWhole's three outcomes into what the user sees: no value is success and stays silent,
// an empty string is painting that failed, and other text is the reason a file could not be
// written. The file name comes from the printer the user chose, not from the temporary one that
// painted the pages.
void tellFailure(Context &ctx, QWidget *view, const QPrinter &p, const std::optional<QString> &failure)
{
    if (!failure)
        return;
    ctx.messages.plain(failure->isEmpty() ? QStringLiteral("The printer could not print %1.").arg(view->windowTitle())
                                          : QStringLiteral("Cannot write %1: %2.").arg(QDir::toNativeSeparators(p.outputFileName()), *failure),
                       failure->isEmpty() ? Messages::Icon::None : Messages::Icon::Exclamation);
}

// Measured with the printer's own font metrics, so it is in device pixels and grows with the
// resolution. bodySize and printPages both rely on it, and the footer fits the page only while
// they get the same value for the same printer.
qreal footerHeight(QPrinter &printer)
{
    return QFontMetricsF(footerFont(), &printer).height() * 2.5;
}

// The figures of a grid as an HTML table, as the grid shows them (its number formats, its
// visible columns), under the window's headings.
QString gridHtml(QWidget *window, QAbstractItemView *view)
{
    auto esc = [](const QString &t) { return t.toHtmlEscaped(); };
    QString html =
        QStringLiteral("<html><body style=\"font-family: '%1', sans-serif; font-size: 8pt;\">").arg(sheetFontFamily());
    // The fifth character tells the two labels apart: 'B' in lbl_BU gives a heading, 'C' in
    // lbl_Currency a bold paragraph. A label that is absent or empty is left out.
    for (const char *name : {"lbl_BU", "lbl_Currency"})
        if (auto *l = window->findChild<QLabel *>(QString::fromLatin1(name)); l && !l->text().isEmpty())
            html += QString::fromLatin1(name[4] == 'B' ? "<h2>%1</h2>" : "<p><b>%1</b></p>").arg(esc(l->text()));
    QAbstractItemModel *model = view->model();
    auto *table = qobject_cast<QTableView *>(view);
    // Qt's text layout repeats the rows inside thead at the top of each page the table runs on to.
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse;\"><thead><tr>");
    // Only a QTableView can tell which columns are hidden; for another kind of view all the
    // model's columns are printed. They keep the model's order.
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
            // The delegate formats the value as it does on the screen; without a
            // QStyledItemDelegate the plain text of the value stays.
            if (auto *d = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(index)))
                text = d->displayText(value, view->locale());
            // Alignment goes by the type of the raw value, since the formatted text no longer
            // shows whether it was a number. The first printed column stays left-aligned even when
            // it holds numbers, such as years used as row headings.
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
    // Created on first use and never deleted, so no printer destructor runs at program exit after
    // the application object has gone.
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
// Empty until a page setup has been accepted, which keeps "no choice made" apart from a printer
// that merely happens to be in portrait.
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

// Gives the object name that the open view must have for a menu state. An empty string marks a
// state with nothing to print, and Print_Report then returns at once.
QString viewName(MenuState code)
{
    switch (code) {
    case MenuState::CashFlowData:
        return QStringLiteral("frm_Cash_Flow_Data");
    case MenuState::CashFlowReport:
        return QStringLiteral("frm_Cash_Flow");
    case MenuState::OcfOcfd:
        return QStringLiteral("frm_OCF_OCFD");
    case MenuState::NpvDevelopment:
        return QStringLiteral("frm_NPV_Development");
    case MenuState::Ledger:
        return QStringLiteral("frm_sil");
    case MenuState::CategorizedOcfd:
        return QStringLiteral("frm_Categorized_OCFD");
    case MenuState::StrategicInvestments:
        return QStringLiteral("frm_Strategic_Investments");
    case MenuState::ValueDrivers:
        return QStringLiteral("frm_Value_Drivers");
    case MenuState::RealSales:
        return QStringLiteral("frm_Real_Sales");
    case MenuState::Margins:
        return QStringLiteral("frm_Margins");
    case MenuState::ValueCreation:
        return QStringLiteral("FRM_Value_Creation");
    case MenuState::ValueSimulation:
        return QStringLiteral("Frm_Value_Simulation");
    case MenuState::NoUnit:
    case MenuState::UnitChosen:
    case MenuState::InvestmentData:
    case MenuState::Benchmarking:
    case MenuState::NoOutlays:
        break;
    }
    return {};
}

// The printable area less the footer strip, in device pixels. When nothing usable is left it
// returns an invalid size, for which isEmpty() is true; callers test that before they paint.
QSizeF bodySize(QPrinter &p)
{
    const QRectF page = p.pageRect(QPrinter::DevicePixel);
    const QSizeF body(page.width(), page.height() - footerHeight(p));
    return body.width() < 1 || body.height() < 1 ? QSizeF() : body;
}

// Lays the document out for the given printer and prints it page by page. The page height is the
// body height without the footer, so the document's page breaks fall exactly where printPages cuts
// its slices.
bool printDocument(QTextDocument &doc, QPrinter &p, const QString &footer)
{
    const QSizeF body = bodySize(p);
    if (body.isEmpty())
        return false;
    // The layout must measure its fonts with the printer's metrics; with the screen's, text would
    // be sized for the wrong resolution. Both settings are made only when they differ, as each can
    // force a new layout.
    if (doc.documentLayout()->paintDevice() != &p)
        doc.documentLayout()->setPaintDevice(&p);
    if (doc.pageSize() != body)
        doc.setPageSize(body);
    return printPages(p, doc.pageCount(), footer, [&doc, body](QPainter &painter, int page) {
        QAbstractTextDocumentLayout::PaintContext context;
        // The painter is already shifted to this page, so the clip is given in document
        // coordinates: with a body 1000 high, page 3 covers 2000 to 3000.
        context.clip = QRectF(0, (page - 1) * body.height(), body.width(), body.height());
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, context);
    });
}

// Calls paintBody once for each page in the chosen range, with the painter moved so that the body
// can be drawn as one tall strip, then draws the footer below it. The pages count from 1, and the
// footer's total is that of the whole document, not of the range.
bool printPages(QPrinter &p, int pages, const QString &footer, const std::function<void(QPainter &, int)> &paintBody)
{
    const QSizeF body = bodySize(p);
    if (body.isEmpty())
        return false;
    int first = 1;
    int last = pages;
    // The range is cut to the pages that exist: 2 to 9 of a 4-page document prints 2, 3 and 4. An
    // end page of 0 means up to the last page.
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
        // Beginning the painter has already started the first sheet, so a new one is needed only
        // from the second printed page on.
        if (page > first)
            p.newPage();
        // The save and restore keep the shift, the clip and whatever paintBody sets away from the
        // footer, which is placed in plain page coordinates.
        painter.save();
        const QRectF clip(0, (page - 1) * h, body.width(), h);
        painter.translate(0, -(page - 1) * h);
        painter.setClipRect(clip);
        paintBody(painter, page);
        painter.restore();

        painter.setFont(font);
        painter.setPen(QPen(QColor(128, 128, 128), 0));
        // The rule sits 0.3 of the footer height below the body and the text takes the other 0.7,
        // so the strip ends exactly at the bottom of the printable area.
        const qreal top = h + fh * 0.3;
        painter.drawLine(QPointF(0, top), QPointF(body.width(), top));
        const QRectF text(0, top, body.width(), fh * 0.7);
        painter.setPen(Qt::black);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, footer);
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    }
    return painter.end();
}

// Runs paint and reports the outcome: no value on success, an empty string when painting failed,
// or the text of a file error. paint must draw on the printer it is handed and not on p, because
// for a PDF file that is a different object.
std::optional<QString> printWhole(QPrinter &p, const std::function<bool(QPrinter &)> &paint)
{
    const QString target = p.outputFileName();
    // Only a PDF with a file name takes the detour through OutputFile; other output goes straight
    // to p.
    if (p.outputFormat() != QPrinter::PdfFormat || target.isEmpty())
        return paint(p) ? std::nullopt : std::optional<QString>(QString());
    OutputFile file(target);
    if (auto e = file.open())
        return e;
    // Qt's PDF engine opens the file by name and keeps its write errors to itself (its stream
    // then refuses every later write), so the pages go through a printer of this print alone,
    // and the whole check of the written file stands in for the lost errors.
    QPrinter part(QPrinter::HighResolution);
    part.setOutputFormat(QPrinter::PdfFormat);
    part.setResolution(p.resolution());
    part.setPageLayout(p.pageLayout());
    part.setFullPage(p.fullPage());
    part.setDocName(p.docName());
    part.setCreator(p.creator());
    part.setColorMode(p.colorMode());
    part.setPrintRange(p.printRange());
    part.setFromTo(p.fromPage(), p.toPage());
    part.setPdfVersion(p.pdfVersion());
    part.setOutputFileName(file.partPath());
    // The commit is reached only when paint has reported success, so a half-painted file is never
    // offered as the finished one.
    if (!paint(part))
        return QString();
    return file.commit(pdfIsWhole);
}

bool printImage(QWidget *window, QPrinter &p)
{
    const QPixmap image = window->grab();
    QPainter painter;
    // The picture is tested first, so that an empty one does not start a print job.
    if (image.isNull() || !painter.begin(&p))
        return false;
    const QRectF page(QPointF(0, 0), p.pageRect(QPrinter::DevicePixel).size());
    // The window at the size it has on the screen (by the printer's resolution), smaller
    // only when it would not fit; centred on the page.
    const qreal screenDpi = window->logicalDpiX() > 0 ? window->logicalDpiX() : 96;
    qreal scale = p.resolution() / screenDpi;
    // For example, 1200 dpi against a 96 dpi screen gives 12.5; a picture 1000 pixels wide would
    // need 12500, so on a page 9600 wide the scale drops to 9.6. One factor serves both
    // directions, which keeps the proportions.
    scale = qMin(scale, qMin(page.width() / image.width(), page.height() / image.height()));
    const QSizeF size(image.width() * scale, image.height() * scale);
    const QRectF target(page.left() + (page.width() - size.width()) / 2, page.top() + (page.height() - size.height()) / 2,
                        size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, image, image.rect());
    return painter.end();
}

// Prints or opens what belongs to the current menu state. Each printing branch asks for the
// printer first and stops silently if the user declines; failures are told through tellFailure.
void Print_Report(Context &ctx, QWidget *activeView)
{
    const MenuState code = ctx.g.Menu_State;
    const QString name = viewName(code);
    // The view the state names must be the one open: after its close box, or a refused
    // period, there is nothing of it to print.
    if (name.isEmpty() || !activeView || activeView->objectName() != name)
        return;
    QWidget *parent = activeView->window();
    switch (code) {
    case MenuState::CashFlowReport:
        openReport(ctx, ReportKind::CashFlow);
        return;
    case MenuState::Ledger:
        openReport(ctx, ReportKind::Ledger);
        return;
    case MenuState::CashFlowData: {
        auto *grid = activeView->findChild<QAbstractItemView *>(QStringLiteral("DBGrid1"));
        if (!grid || !grid->model())
            return;
        QTextDocument doc;
        doc.setHtml(gridHtml(activeView, grid));
        QPrinter &p = printer();
        if (!askPrinter(p, parent))
            return;
        const QString footer = activeView->windowTitle() + QStringLiteral(" \u2013 printed ") + ctx.clock.today().toString(Qt::ISODate);
        tellFailure(ctx, activeView, p, printWhole(p, [&](QPrinter &to) { return printDocument(doc, to, footer); }));
        return;
    }
    case MenuState::ValueSimulation:
        // The sensitivity table prints as the data grids do, the tornado and the histogram as
        // the charts do; the window as it looks when its tab on top shows neither.
        if (auto *simulation = qobject_cast<Frm_Value_Simulation *>(activeView)) {
            const QString footer = activeView->windowTitle() + QStringLiteral(" \u2013 printed ") +
                                   ctx.clock.today().toString(Qt::ISODate);
            if (QAbstractItemView *grid = simulation->printedGrid()) {
                QTextDocument doc;
                // Both texts go in with a single arg call, so a "%2" inside the unit's name is not
                // taken for a placeholder.
                doc.setHtml(QStringLiteral("<h2>%1</h2><p><b>%2</b></p>")
                                .arg(simulation->lbl_Business_Unit->text().toHtmlEscaped(),
                                     simulation->Cmb_Sens_Figure->currentText().toHtmlEscaped()) +
                            gridHtml(activeView, grid));
                QPrinter &p = printer();
                if (!askPrinter(p, parent))
                    return;
                tellFailure(ctx, activeView, p, printWhole(p, [&](QPrinter &to) { return printDocument(doc, to, footer); }));
                return;
            }
            if (UncertaintyChart *chart = simulation->printedChart()) {
                QPrinter &p = printer();
                if (!askPrinter(p, parent))
                    return;
                // Taken after the dialog, so the user's choices there are kept, while page changes
                // made during the chart's printing are undone and do not reach the next print.
                const QPageLayout before = p.pageLayout();
                tellFailure(ctx, activeView, p, printWhole(p, [&](QPrinter &to) {
                                chart->print(to);
                                return true;
                            }));
                p.setPageLayout(before);
                return;
            }
        }
        [[fallthrough]];
    case MenuState::ValueDrivers:
    case MenuState::ValueCreation: {
        QPrinter &p = printer();
        if (!askPrinter(p, parent))
            return;
        tellFailure(ctx, activeView, p, printWhole(p, [&](QPrinter &to) { return printImage(activeView, to); }));
        return;
    }
    // The views that viewName knows but that have no case here, such as the margins or the real
    // sales, go on to the chart printing below.
    default:
        break;
    }
    // The chart views print their chart through the chart control, with its print settings.
    QPrinter &p = printer();
    if (!askPrinter(p, parent))
        return;
    const QPageLayout before = p.pageLayout();
    tellFailure(ctx, activeView, p, printWhole(p, [&](QPrinter &to) {
                    // A view without such a chart is printed as a picture of its window.
                    if (auto *chart = activeView->findChild<VtChart *>()) {
                        chart->print(to);
                        return true;
                    }
                    return printImage(activeView, to);
                }));
    p.setPageLayout(before);
}

} // namespace tarvik::Print_Reports
