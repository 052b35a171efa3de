#include "FRM_Value_Creation.h"

#include "ValueSheet.h"
#include "core/NumberPattern.h"
#include "engine/ValueAnalysis.h"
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
    createdBox = ValueSheet::addLine(grid, row, QStringLiteral("Total Created Value:"), created, Green);
    demandedBox = ValueSheet::addLine(grid, row + 1, QStringLiteral("Total Demanded Value"), demanded, Red);
    ValueSheet::addRule(grid, row + 2);
    cvaBox = ValueSheet::addLine(grid, row + 3, QStringLiteral("Total Cash Value Added:"), cva, Blue);
}

std::optional<double> number(const QVariant &field)
{
    if (field.isNull() || !field.isValid())
        return std::nullopt;
    bool ok = false;
    const double v = field.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

QString shown(std::optional<double> value, const QString &pattern)
{
    return value ? formatNumber(*value, pattern) : QString();
}

} // namespace

FRM_Value_Creation::FRM_Value_Creation(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("FRM_Value_Creation"));
    setWindowTitle(QStringLiteral("Value Creation"));
    ValueSheet::paintPale(this);

    lbl_Header = ValueSheet::header(this, "lbl_Header", 15.75);
    lbl_Header->setText(QStringLiteral("Values for the period XXXX to XXXX in today's value of Money"));
    lbl_BU = ValueSheet::label(this, "lbl_BU", {}, 18, true);
    lbl_Currency = ValueSheet::label(this, "lbl_Currency", {}, 12, true);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::NoFrame);
    auto *grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(40);
    grid->setVerticalSpacing(10);
    addBlock(grid, 0, "Txt_Value_Created", "Txt_Value_Demanded", "Txt_CVA", Txt_Value_Created, Txt_Value_Demanded,
             Txt_CVA);
    lbl_per_share = ValueSheet::label(frame, "lbl_per_share", {}, 12);
    grid->addWidget(lbl_per_share, 4, 0, 1, 2);
    grid->setRowMinimumHeight(4, 64);
    lbl_per_share->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    addBlock(grid, 5, "Txt_Value_Created_S", "Txt_Value_Demanded_S", "Txt_CVA_S", Txt_Value_Created_S,
             Txt_Value_Demanded_S, Txt_CVA_S);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->addWidget(lbl_Header);
    layout->addSpacing(12);
    layout->addWidget(lbl_BU);
    layout->addWidget(lbl_Currency);
    layout->addSpacing(24);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    Form_Load();
}

void FRM_Value_Creation::Form_Load()
{
    const Global_Variables &g = m_ctx.g;
    const QString period = g.Period_From.toString() + QStringLiteral(" - ") + QString::number(g.Period_To);
    lbl_Header->setText(QStringLiteral("Values for the period ") + period +
                        QStringLiteral(" in today's value of Money"));
    lbl_BU->setText(g.Current_BU_Name);
    lbl_Currency->setText(QStringLiteral("Currency: ") + g.Quantity_Suffix.toString() +
                          g.Currency_Abbreviation.toString());
    lbl_per_share->setText(QStringLiteral("Values per share for the selected period(") +
                           g.Currency_Abbreviation.toString() + QStringLiteral(")"));

    for (QLineEdit *box :
         {Txt_Value_Created, Txt_Value_Demanded, Txt_CVA, Txt_Value_Created_S, Txt_Value_Demanded_S, Txt_CVA_S})
        box->clear();
    std::optional<BusinessRatioRow> row;
    if (auto e = readBusinessRatio(g.Main_Database, row))
        m_ctx.messages.error(*e, QStringLiteral(" "));
    if (!row) {
        lbl_Header->setText(QStringLiteral("No values could be computed for the period ") + period);
        return;
    }
    const QString f = Number_Format(g);
    const std::optional<double> ocf = number(row->OCF), ocfd = number(row->OCFD);
    const std::optional<double> cva = ocf && ocfd ? std::optional<double>(*ocf - *ocfd) : std::nullopt;
    Txt_Value_Created->setText(shown(ocf, f));
    Txt_Value_Demanded->setText(shown(ocfd, f));
    Txt_CVA->setText(shown(cva, f));

    // The stored amounts are in the display quantity; times Quantity they are whole currency
    // units again, before they are shared out.
    const std::optional<double> shares = number(row->Shares), quantity = number(row->Quantity);
    if (!shares || *shares <= 0.0 || !quantity)
        return;
    auto perShare = [&](std::optional<double> v) {
        return v ? std::optional<double>(*v * *quantity / *shares) : std::nullopt;
    };
    Txt_Value_Created_S->setText(shown(perShare(ocf), PerShare));
    Txt_Value_Demanded_S->setText(shown(perShare(ocfd), PerShare));
    Txt_CVA_S->setText(shown(perShare(cva), PerShare));
}

void FRM_Value_Creation::refresh()
{
    if (m_ctx.calculations)
        refillBusinessRatio(*m_ctx.calculations);
    Form_Load();
}

} // namespace tarvik
