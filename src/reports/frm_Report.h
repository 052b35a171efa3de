#pragma once

#include "ReportEngine.h"
#include "core/Context.h"

#include <QPointer>
#include <QPrinter>
#include <QWidget>

#include <memory>

class QLabel;
class QPrintPreviewWidget;
class QToolBar;

namespace tarvik {

// A report window: the report rendered once when it opened, shown as pages in a preview
// with print, PDF export, page setup, paging and zoom. A top-level window of its own; closing
// a benchmark report shows the benchmarking window again.
class frm_Report : public QWidget
{
    Q_OBJECT
public:
    frm_Report(Context &ctx, ReportKind kind, std::shared_ptr<Report> report, QWidget *parent = nullptr);
    ~frm_Report() override;

    ReportKind kind() const { return m_kind; }
    const Report &report() const { return *m_report; }
    QPrintPreviewWidget *preview() const { return m_preview; }
    // The page the preview shows: what Print and Save as PDF use.
    const QPrinter &printer() const { return m_printer; }
    int currentPage() const;
    // Whether the page of its printer leaves room for the report's body.
    bool hasRoom();
    int pageCount() const;

public slots:
    void showFirstPage();
    void showPreviousPage();
    void showNextPage();
    void showLastPage();
    void printReport();
    // Asks for a file name, then exportPdf().
    void exportPdfAsked();
    // Writes the PDF; a path that cannot be written gets a message and no file.
    bool exportPdf(const QString &path);
    void pageSetup();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The paging keys: true when the key was one of them.
    bool handleKey(QKeyEvent *event);
    void updatePageLabel();
    // Makes `page` the current one, scrolled to its top.
    void showPage(int page);
    void watch(QObject *o);

    Context &m_ctx;
    ReportKind m_kind;
    std::shared_ptr<Report> m_report;
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewWidget *m_preview = nullptr;
    QToolBar *m_tools = nullptr;
    QLabel *m_pageLabel = nullptr;
    bool m_forwarding = false;
    bool m_opened = false; // scrolled to the top of page 1 once laid out
    // The page whose top the view was last put at, and the scroll value that did it.
    int m_anchorPage = 0;
    int m_anchorValue = -1;
};

// Opens the report of `kind` in a new window of its own (several may be open) and returns
// it, or shows the load failure (OK, no icon, title "Tarvik") and returns null; a benchmark
// report that fails shows the benchmarking window again. The window belongs to the main
// window when there is one.
frm_Report *openReport(Context &ctx, ReportKind kind);

// Shows the benchmarking window again after one of its reports closed (or failed to open).
void showBenchmarkingAgain(Context &ctx);

} // namespace tarvik
