#pragma once

#include "core/Context.h"

#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QPrinter;
class QTextDocument;
class QWidget;

namespace tarvik {

// Printing of the main window: File > Print (Print_Report) and File > Print Setup, over one
// printer for the program's run. The system's default printer is never changed.
namespace Print_Reports {

// The program's printer: its page setup is what Print Setup chose.
QPrinter &printer();

// How the printer dialog is asked: true when the user chose to print. Tests answer it.
using PrinterQuestion = std::function<bool(QPrinter &, QWidget *parent)>;
void setPrinterQuestion(PrinterQuestion question);
bool askPrinter(QPrinter &printer, QWidget *parent);
// How the page setup dialog is asked; true when the user accepted.
void setPageSetupQuestion(PrinterQuestion question);

// File > Print Setup: the printer's page (paper, orientation, margins). Cancel changes nothing.
// Whether the user accepted.
bool Print_Setup(Context &ctx, QWidget *parent);
// The orientation last accepted in a page setup dialog during the run; none before. A report
// opens in it; until the user chose one, in its template's.
std::optional<QPageLayout::Orientation> chosenOrientation();
// Forgets the choice, as at the start of a run (for tests).
void forgetChosenOrientation();

// File > Print: prints what the view that Menu_State names shows, when that view is
// `activeView` (the main window's active child); anything else does nothing.
void Print_Report(Context &ctx, QWidget *activeView);

// The objectName of the view Menu_State `code` names, empty for codes without a view.
QString viewName(MenuState code);

// The room for a document's page on the printer: its page area less the footer.
QSizeF bodySize(QPrinter &printer);
// Paints `doc` page by page on the printer with a footer (left text, page n of m). The
// document is laid out for the printer's page here. false when nothing could be painted.
bool printDocument(QTextDocument &doc, QPrinter &printer, const QString &footer);
// Paints `pages` pages with that footer, each body by `paintBody` (painter translated and
// clipped to the page's band of the document: (page - 1) * height .. page * height).
bool printPages(QPrinter &printer, int pages, const QString &footer,
                const std::function<void(QPainter &, int page)> &paintBody);
// Runs `paint` on the printer. When the printer prints to a PDF file, the pages go to a part
// file beside it, moved over the file only when whole: a full disk leaves the old file. Gives
// the reason a file could not be written, an empty text when `paint` failed, nothing on success.
std::optional<QString> printWhole(QPrinter &printer, const std::function<bool(QPrinter &)> &paint);
// Paints a window's image on one page, scaled down to fit when it is larger.
bool printImage(QWidget *window, QPrinter &printer);

} // namespace Print_Reports
} // namespace tarvik
