/*
 * Shows one result row as two blocks of three figures, totals above and values per share below.
 * The constructor builds the sheet and ends with Form_Load, which needs every label and box to
 * exist. Form_Load writes the captions, empties the boxes, reads the row and fills the boxes from
 * the figures computed from it. It only replaces texts, so refresh can run it any number of times.
 */
#include "FRM_Value_Creation.h"

#include "ValueSheet.h"
#include "core/NumberPattern.h"
#include "engine/ValueAnalysis.h"
#include "store/Connections.h"
#include "store/ValueRows.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const QString PerShare = QStringLiteral("#,#0.00");

// The three lines of a block from row `row` on; a rule above the third.
void addBlock(QGridLayout *grid, int row, const char *created, const char *demanded, const char *cva,
              QLineEdit *&createdBox, QLineEdit *&demandedBox, QLineEdit *&cvaBox)
{
    // The box pointers come in by reference, so these assignments set the window's own members.
    createdBox = ValueSheet::addLine(grid, row, QStringLiteral("Total Created Value:"), created, Green);
    demandedBox = ValueSheet::addLine(grid, row + 1, QStringLiteral("Total Demanded Value"), demanded, Red);
    // The rule takes a grid row of its own, so a block covers four: rows 0 to 3 for the totals and
    // 5 to 8 per share, with the caption between them in row 4.
    ValueSheet::addRule(grid, row + 2);
    cvaBox = ValueSheet::addLine(grid, row + 3, QStringLiteral("Total Cash Value Added:"), cva, Blue);
}

QString shown(std::optional<double> value, const QString &pattern)
{
    // A missing value leaves the box empty; a 0 would read as a computed figure.
    return value ? formatNumber(*value, pattern) : QString();
}

} // namespace

FRM_Value_Creation::FRM_Value_Creation(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("FRM_Value_Creation"));
    setWindowTitle(QStringLiteral("Value Creation"));
    const ValueSheet::Sheet sheet = ValueSheet::build(this, 15.75);
    lbl_Header = sheet.header;
    lbl_BU = sheet.unit;
    lbl_Currency = sheet.currency;
    QGridLayout *grid = sheet.grid;
    addBlock(grid, 0, "Txt_Value_Created", "Txt_Value_Demanded", "Txt_CVA", Txt_Value_Created, Txt_Value_Demanded,
             Txt_CVA);
    lbl_per_share = ValueSheet::label(grid->parentWidget(), "lbl_per_share", {}, 12);
    grid->addWidget(lbl_per_share, 4, 0, 1, 2);
    grid->setRowMinimumHeight(4, 64);
    lbl_per_share->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    addBlock(grid, 5, "Txt_Value_Created_S", "Txt_Value_Demanded_S", "Txt_CVA_S", Txt_Value_Created_S,
             Txt_Value_Demanded_S, Txt_CVA_S);

    Form_Load();
}

void FRM_Value_Creation::Form_Load()
{
    const Global_Variables &g = m_ctx.g;
    const QString period = ValueSheet::period(g);
    lbl_Header->setText(QStringLiteral("Values for the period ") + period +
                        QStringLiteral(" in today's value of Money"));
    ValueSheet::showUnit(g, lbl_BU, lbl_Currency);
    lbl_per_share->setText(QStringLiteral("Values per share for the selected period(") +
                           g.Currency_Abbreviation.toString() + QStringLiteral(")"));

    // Emptied before the read, so that the early return below leaves no figures of an earlier fill
    // on show.
    for (QLineEdit *box :
         {Txt_Value_Created, Txt_Value_Demanded, Txt_CVA, Txt_Value_Created_S, Txt_Value_Demanded_S, Txt_CVA_S})
        box->clear();
    std::optional<BusinessRatioRow> row;
    // An error is reported but does not end the method; whether `row` was filled decides what
    // follows.
    if (auto e = readBusinessRatio(m_ctx.db.Main_Database, row))
        m_ctx.messages.error(*e, QStringLiteral(" "));
    if (!row) {
        // Replaces the header set above, which promised values.
        lbl_Header->setText(QStringLiteral("No values could be computed for the period ") + period);
        return;
    }
    // The totals follow the user's number format, while the values per share keep two decimals
    // whatever it is.
    const QString f = Number_Format(g);
    const ValueCreation v = valueCreation(row->OCF, row->OCFD, row->Quantity, row->Shares);
    Txt_Value_Created->setText(shown(v.created, f));
    Txt_Value_Demanded->setText(shown(v.demanded, f));
    Txt_CVA->setText(shown(v.cva, f));
    Txt_Value_Created_S->setText(shown(v.createdPerShare, PerShare));
    Txt_Value_Demanded_S->setText(shown(v.demandedPerShare, PerShare));
    Txt_CVA_S->setText(shown(v.cvaPerShare, PerShare));
}

void FRM_Value_Creation::refresh()
{
    Form_Load();
}

} // namespace tarvik
