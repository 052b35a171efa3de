/*
 * Shows an opened report in a print preview window, from which it can be printed, saved as PDF or
 * given another page setup. openReport() gets the report under a progress dialog and then makes
 * the window, whose constructor copies the shared printer's page setup into m_printer; the preview
 * works on that printer and has the report paint itself on request. Jumps to a page by button or
 * key end in showPage(), which scrolls and records the position in m_anchorPage and m_anchorValue.
 * The event filter on the preview's widgets passes keys to handleKey() and uses the recorded
 * position to restore the page's top after a resize.
 */
#include "frm_Report.h"

#include "Print_Reports.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QFileDialog>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

// Pixels of the preview's background shown above a page's top.
constexpr int PageGap = 8;

// `name` is the fixed object name by which the action can be found, independent of the translated
// `text`. The toolbar owns the action; the caller connects it.
QAction *addTool(QToolBar *bar, const char *name, const QString &text, const QString &tip)
{
    QAction *a = bar->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(tip);
    return a;
}

} // namespace

frm_Report::frm_Report(Context &ctx, ReportKind kind, std::shared_ptr<Report> report, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ctx(ctx)
    , m_kind(kind)
    , m_report(std::move(report))
{
    const ReportKindInfo &info = reportInfo(kind);
    setObjectName(info.windowName);
    setWindowTitle(info.caption);
    // Closing the window deletes it and releases its share of the report, so a pointer from
    // openReport() must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);

    // The window has its own printer, so changes to its page do not touch the shared one. The
    // orientation is set after the copy, which would otherwise overwrite it: a value from
    // chosenOrientation() wins, and without one the report's landscape() decides.
    copyPageSetup(Print_Reports::printer(), m_printer);
    m_printer.setPageOrientation(Print_Reports::chosenOrientation().value_or(
        m_report->landscape() ? QPageLayout::Landscape : QPageLayout::Portrait));
    m_printer.setDocName(m_report->title());

    m_tools = new QToolBar(this);
    m_tools->setObjectName(QStringLiteral("Tools"));
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(addTool(m_tools, "Cmd_Print", tr("Print..."), tr("Print the report (Ctrl+P)")), &QAction::triggered, this,
            &frm_Report::printReport);
    connect(addTool(m_tools, "Cmd_PDF", tr("Save as PDF..."), tr("Write the report to a PDF file")), &QAction::triggered,
            this, &frm_Report::exportPdfAsked);
    connect(addTool(m_tools, "Cmd_Page_Setup", tr("Page Setup..."), tr("Paper, orientation and margins")),
            &QAction::triggered, this, &frm_Report::pageSetup);
    m_tools->addSeparator();
    connect(addTool(m_tools, "Cmd_First", tr("|<"), tr("First page (Ctrl+Home)")), &QAction::triggered, this,
            &frm_Report::showFirstPage);
    connect(addTool(m_tools, "Cmd_Previous", tr("<"), tr("Previous page (Ctrl+Page Up)")), &QAction::triggered, this,
            &frm_Report::showPreviousPage);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lbl_Page"));
    m_pageLabel->setMinimumWidth(110);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_tools->addWidget(m_pageLabel);
    connect(addTool(m_tools, "Cmd_Next", tr(">"), tr("Next page (Ctrl+Page Down)")), &QAction::triggered, this,
            &frm_Report::showNextPage);
    connect(addTool(m_tools, "Cmd_Last", tr(">|"), tr("Last page (Ctrl+End)")), &QAction::triggered, this,
            &frm_Report::showLastPage);
    m_tools->addSeparator();
    // The preview uses m_printer itself, not a copy, which is why pageSetup() only has to change
    // that printer and call updatePreview().
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    connect(addTool(m_tools, "Cmd_Zoom_Out", tr("Zoom -"), tr("Smaller")), &QAction::triggered, m_preview,
            [this] { m_preview->zoomOut(); });
    connect(addTool(m_tools, "Cmd_Zoom_In", tr("Zoom +"), tr("Larger")), &QAction::triggered, m_preview,
            [this] { m_preview->zoomIn(); });
    connect(addTool(m_tools, "Cmd_Fit_Width", tr("Page Width"), tr("Fit the page's width")), &QAction::triggered,
            m_preview, &QPrintPreviewWidget::fitToWidth);
    connect(addTool(m_tools, "Cmd_Whole_Page", tr("Whole Page"), tr("Show the whole page")), &QAction::triggered,
            m_preview, &QPrintPreviewWidget::fitInView);

    // The toolbar button has no shortcut of its own; this action, added to the window, is what
    // makes Ctrl+P work.
    auto *printShortcut = new QAction(this);
    printShortcut->setShortcut(QKeySequence::Print);
    connect(printShortcut, &QAction::triggered, this, &frm_Report::printReport);
    addAction(printShortcut);

    // The preview asks for the pages each time it is built anew, so the report is painted again
    // after every updatePreview().
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) { m_report->print(*printer); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &frm_Report::updatePageLabel);
    // The pages are laid out when the window first shows: it opens at the top of page 1.
    connect(
        m_preview, &QPrintPreviewWidget::previewChanged, this,
        [this] {
            // previewChanged comes again after later changes, such as a new page setup or zoom;
            // the flag keeps those from throwing the user back to page 1. The connection is queued
            // so that the jump runs from the event loop, after the preview has finished its own
            // update.
            if (m_opened)
                return;
            m_opened = true;
            showFirstPage();
        },
        Qt::QueuedConnection);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tools);
    layout->addWidget(m_preview, 1);

    // A readable zoom: the page's width fills the window.
    m_preview->fitToWidth();
    // Only the preview's widgets are watched. Keys that the toolbar gets and ignores reach the
    // window through keyPressEvent() instead.
    watch(m_preview);
    resize(1000, 760);
}

frm_Report::~frm_Report() = default;

// Filters the object and the widgets below it, at all depths. Children added later are picked up
// by the ChildAdded branch of eventFilter(); installing the same filter twice does no harm, as Qt
// keeps it once.
void frm_Report::watch(QObject *o)
{
    o->installEventFilter(this);
    for (QObject *child : o->children())
        if (child->isWidgetType())
            watch(child);
}

// False when the paper and margins leave no width or no height for the body. openReport() asks
// this before it shows the window.
bool frm_Report::hasRoom()
{
    return !Print_Reports::bodySize(m_printer).isEmpty();
}

int frm_Report::currentPage() const
{
    return m_preview->currentPage();
}

int frm_Report::pageCount() const
{
    return m_preview->pageCount();
}

void frm_Report::updatePageLabel()
{
    m_pageLabel->setText(tr("Page %1 of %2").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
}

void frm_Report::showPage(int page)
{
    m_preview->setCurrentPage(page);
    // The preview centres the page; a page taller than the view shows its top instead, with
    // the gap above it, so that the page's heading is in view.
    if (auto *view = m_preview->findChild<QGraphicsView *>(); view && view->scene()) {
        // The scene returns its items in stacking order, which says nothing about page numbers.
        // The items without a parent are taken as the pages and sorted by top, then left, so that
        // index page - 1 is the wanted page even when pages stand side by side.
        QList<QRectF> pages;
        for (QGraphicsItem *item : view->scene()->items())
            if (!item->parentItem())
                pages << item->sceneBoundingRect();
        std::sort(pages.begin(), pages.end(), [](const QRectF &a, const QRectF &b) {
            return a.top() < b.top() || (a.top() == b.top() && a.left() < b.left());
        });
        // The scene may hold fewer pages than asked for, and showLastPage() passes 0 when there
        // are none. The view is then not scrolled and the old anchor stays.
        if (page >= 1 && page <= pages.size()) {
            // `top` is relative to the visible area. With the bar at 1000 and the page's top 300
            // pixels down, the new value is 1000 + 300 - 8 = 1292, which leaves the page's top 8
            // pixels below the view's edge.
            const int top = view->mapFromScene(pages.at(page - 1).topLeft()).y();
            QScrollBar *bar = view->verticalScrollBar();
            bar->setValue(bar->value() + top - PageGap);
            m_anchorPage = page;
            // Read back from the bar because setValue() keeps the value within the bar's range, so
            // near the end it can differ from the one asked for. eventFilter() compares with this
            // number exactly.
            m_anchorValue = bar->value();
        }
    }
    updatePageLabel();
}

void frm_Report::showFirstPage()
{
    showPage(1);
}

void frm_Report::showPreviousPage()
{
    showPage(qMax(1, m_preview->currentPage() - 1));
}

void frm_Report::showNextPage()
{
    showPage(qMin(m_preview->pageCount(), m_preview->currentPage() + 1));
}

void frm_Report::showLastPage()
{
    showPage(m_preview->pageCount());
}

void frm_Report::printReport()
{
    QPrinter &printer = Print_Reports::printer();
    // The program's one printer, with this window's page (what the preview shows) for this
    // print only.
    const QPageLayout before = printer.pageLayout();
    printer.setPageLayout(m_printer.pageLayout());
    printer.setDocName(m_report->title());
    // A cancelled dialog skips the printing but still reaches the line that puts the shared
    // printer's layout back.
    if (Print_Reports::askPrinter(printer, this)) {
        // A returned value means failure: an empty string is reported as the printer's refusal,
        // any other text as the reason why the output file could not be written.
        if (auto e = Print_Reports::printWhole(printer, [this](QPrinter &p) { return m_report->print(p); }))
            m_ctx.messages.plain(e->isEmpty() ? QStringLiteral("The printer could not print %1.").arg(m_report->title())
                                              : QStringLiteral("Cannot write %1: %2.").arg(QDir::toNativeSeparators(printer.outputFileName()), *e),
                                 Messages::Icon::Exclamation);
    }
    printer.setPageLayout(before);
}

void frm_Report::exportPdfAsked()
{
    // Only the last extension is replaced: "a.b.html" is suggested as "a.b.pdf", in the current
    // directory.
    const QString suggested = QDir::current().filePath(QFileInfo(reportInfo(m_kind).fileName).completeBaseName() + QStringLiteral(".pdf"));
    const QString path = QFileDialog::getSaveFileName(this, tr("Save the Report as PDF"), suggested, tr("PDF files (*.pdf)"));
    if (!path.isEmpty())
        exportPdf(path);
}

// The optional from writePdf() holds an error message, so having a value means failure; the user
// is told here and the caller gets false.
bool frm_Report::exportPdf(const QString &path)
{
    if (auto e = m_report->writePdf(path, &m_printer)) {
        m_ctx.messages.inform(*e, QStringLiteral("Save as PDF"), Messages::Icon::Exclamation);
        return false;
    }
    return true;
}

void frm_Report::pageSetup()
{
    QPrinter &printer = Print_Reports::printer();
    // Print_Setup() is given no printer, so this window's setup is put on the shared one first and
    // the result copied back afterwards. Unlike in printReport(), the shared printer keeps the new
    // setup, and the next report window starts from it.
    copyPageSetup(m_printer, printer);
    Print_Reports::Print_Setup(m_ctx, this);
    copyPageSetup(printer, m_printer);
    m_preview->updatePreview();
}

// Returns true when the key is used up and must go no further. Ctrl with Home, End, Page Up or
// Page Down jumps to a page; the arrows, with or without Ctrl, and the plain Page keys scroll;
// other keys return false and take their usual way.
bool frm_Report::handleKey(QKeyEvent *e)
{
    const int key = e->key();
    if (e->modifiers() & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Home:
            showFirstPage();
            return true;
        case Qt::Key_PageUp:
            showPreviousPage();
            return true;
        case Qt::Key_PageDown:
            showNextPage();
            return true;
        case Qt::Key_End:
            showLastPage();
            return true;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        break;
    default:
        return false;
    }
    // Scrolling keys go to the preview's page view as they are, Ctrl dropped.
    auto *view = m_preview->findChild<QGraphicsView *>();
    // Without a view there is nothing to scroll, but the key still counts as handled.
    if (!view)
        return true;
    QKeyEvent plain(QEvent::KeyPress, key, Qt::NoModifier);
    // The view is itself watched, so without this flag the event sent here would come back through
    // eventFilter() to handleKey() without end. sendEvent() returns only after delivery, so the
    // flag covers just this one event.
    m_forwarding = true;
    QApplication::sendEvent(view, &plain);
    m_forwarding = false;
    // Scrolling may have brought another page into view, and no page jump has updated the label.
    updatePageLabel();
    return true;
}

bool frm_Report::eventFilter(QObject *watched, QEvent *event)
{
    // The child may still be under construction at this point, so it is used only as a plain
    // QObject that can take an event filter.
    if (event->type() == QEvent::ChildAdded)
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            watch(child);
    if (!m_forwarding && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    // A new size fits the page's width again, which moves the view off the page's top: a
    // view the user has not scrolled since it was put there goes back to that top.
    if (event->type() == QEvent::Resize && m_anchorPage > 0)
        if (auto *view = m_preview->findChild<QGraphicsView *>();
            view && watched == view->viewport() && view->verticalScrollBar()->value() == m_anchorValue)
            QTimer::singleShot(0, this, [this] {
                // The filter sees the resize before the view does, so the bar's value compared
                // above is still the old one. The jump waits for the event loop, when the new size
                // is in effect, and the page is checked again because the count may have changed
                // by then.
                if (m_anchorPage > 0 && m_anchorPage <= m_preview->pageCount())
                    showPage(m_anchorPage);
            });
    return QWidget::eventFilter(watched, event);
}

void frm_Report::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

void frm_Report::closeEvent(QCloseEvent *event)
{
    // The base class decides first, so isAccepted() tells whether the window really closes before
    // the benchmarking form is brought back.
    QWidget::closeEvent(event);
    if (event->isAccepted() && reportInfo(m_kind).benchmark)
        showBenchmarkingAgain(m_ctx);
}

// Does nothing when there is no shell, no main window or no form of that name, so callers need not
// check.
void showBenchmarkingAgain(Context &ctx)
{
    QWidget *main = ctx.shell ? ctx.shell->mainWindow() : nullptr;
    if (!main)
        return;
    auto *w = main->findChild<QWidget *>(QStringLiteral("Frm_Benchmarking"));
    if (!w)
        return;
    // Inside an MDI area the form sits in a subwindow, and showing the form alone would not make
    // it visible while that subwindow is hidden.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        sub->show();
    w->show();
    w->raise();
}

// Returns null when the report fails, is cancelled or has no room on the page; the failure has
// then been dealt with here. Otherwise the window is shown and deletes itself when closed.
frm_Report *openReport(Context &ctx, ReportKind kind)
{
    QWidget *parent = ctx.shell ? ctx.shell->mainWindow() : nullptr;
    // A report whose queries take a while shows it, with a Cancel that stops them.
    QProgressDialog progress(QStringLiteral("Preparing the report %1...").arg(reportInfo(kind).fileName),
                             QStringLiteral("Cancel"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("Report_Progress"));
    progress.setWindowTitle(QStringLiteral("Tarvik"));
    // keepGoing() processes events in the middle of the work; the modal dialog keeps the user from
    // working in the program's other windows meanwhile.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.hide();
    QElapsedTimer running;
    running.start();
    // Called back from Report::open(); false asks it to stop. A call after 150 ms just returns
    // true, one after 450 ms shows the dialog and processes events, without which a click on
    // Cancel would never arrive.
    const auto keepGoing = [&] {
        if (!progress.isVisible() && running.elapsed() >= 400)
            progress.show();
        if (progress.isVisible())
            QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    auto opened = Report::open(ctx, kind, keepGoing);
    progress.hide();
    if (auto *failure = std::get_if<ReportFailure>(&opened)) {
        // Cancelled by the user: nothing to tell.
        if (!failure->detail.endsWith(ReportQueries::Cancelled))
            ctx.messages.plain(failure->message);
        // A cancelled report comes this way as well, so the benchmarking form returns in that case
        // too.
        if (reportInfo(kind).benchmark)
            showBenchmarkingAgain(ctx);
        return nullptr;
    }
    auto *w = new frm_Report(ctx, kind, std::get<std::shared_ptr<Report>>(opened), parent);
    if (!w->hasRoom()) {
        // The window was never shown or closed, so closeEvent() does not run and the benchmarking
        // form has to be brought back here.
        delete w;
        ctx.messages.plain(QStringLiteral("Can't send output to window from ")
                           + QDir::toNativeSeparators(QStringLiteral("./") + reportInfo(kind).fileName));
        if (reportInfo(kind).benchmark)
            showBenchmarkingAgain(ctx);
        return nullptr;
    }
    w->showMaximized();
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace tarvik
