#include "frm_sil.h"

#include "core/NumberPattern.h"
#include "store/Database.h"
#include "store/LedgerRows.h"
#include "widgets/FlexGrid.h"
#include "widgets/GridExport.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const QColor Navy = colorFromBgr(8388608);
const QColor HeaderBack = colorFromBgr(12640511);
const QColor TotalBack = colorFromBgr(14737632);
const QColor OcfdText = colorFromBgr(255);
constexpr int WidthsTwips[frm_sil::Columns] = {0, 2500, 1300, 1300, 800, 800, 800, 800, 1200, 700, 1100};
// Room around a text when a column must grow to show it whole.
constexpr int PaddingTwips = 200;

QString plainText(const QVariant &v)
{
    return Variant::fromSql(v).toString();
}

} // namespace

frm_sil::frm_sil(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("frm_sil"));
    setWindowTitle(QStringLiteral("Strategic Investment Ledger"));

    lbl_BU = new QLabel(this);
    lbl_BU->setObjectName(QStringLiteral("lbl_BU"));
    lbl_BU->setFont(QFont(QStringLiteral("Arial"), 18, QFont::Bold));
    lbl_Currency = new QLabel(this);
    lbl_Currency->setObjectName(QStringLiteral("lbl_Currency"));
    lbl_Currency->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    flexData = new FlexGrid(this);
    GridExport::install(flexData, m_ctx.messages, QStringLiteral("Strategic Investment Ledger"));
    flexData->setObjectName(QStringLiteral("flexData"));
    // The two header rows stay in view while a long ledger scrolls. It scrolls by whole rows
    // and columns (it has no fixed columns), so that no row shows cut off under the headers
    // and no figure at the left edge.
    flexData->setFrozenFixedRows(true);
    flexData->setFrozenFixedCols(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(4);
    layout->addWidget(lbl_BU);
    layout->addWidget(lbl_Currency);
    layout->addSpacing(6);
    layout->addWidget(flexData, 1);

    Form_Load();
}

frm_sil::~frm_sil()
{
    if (m_db.isValid())
        Database::close(m_db);
}

void frm_sil::Form_Load()
{
    const Global_Variables &g = m_ctx.g;
    lbl_BU->setText(g.Current_BU_Name);
    lbl_Currency->setText(QStringLiteral("Currency: ") + g.Quantity_Suffix.toString() +
                          g.Currency_Abbreviation.toString());
    m_format = Number_Format(g);
    m_ledgerYear = m_ctx.clock.currentYear() - 1;
    if (auto e = createRS()) {
        // The headers stay, so that the window still says what it would show.
        m_ctx.messages.error(*e, QStringLiteral(": "));
        m_rows.clear();
        writeHeaders();
        fitColumns();
        return;
    }
    fillMSFlex();
    m_rows.clear(); // the snapshot is closed once the grid is filled
}

void frm_sil::refresh()
{
    const int column = flexData->horizontalScrollBar()->value();
    const int row = flexData->verticalScrollBar()->value();
    flexData->clearAll();
    Form_Load();
    flexData->horizontalScrollBar()->setValue(column);
    flexData->verticalScrollBar()->setValue(row);
}

std::optional<Error> frm_sil::createRS()
{
    if (!m_db.isValid())
        if (auto e = Database::open(m_ctx.g.DB_Path, m_db))
            return e;
    return LedgerRows::rows(m_db, m_ledgerYear, m_rows);
}

std::optional<Error> frm_sil::sums(const QVariant &category, QVariantList &out) const
{
    return LedgerRows::sums(m_db, category, out);
}

void frm_sil::writeHeaders()
{
    flexData->setFixedCols(0);
    flexData->setFixedRows(2);
    flexData->setRows(2);
    flexData->setFormatString(QStringLiteral("|<Investment|>Investment|>Investment|") +
                              QStringLiteral("^Made in|^Start of|<Economic|^Years|") + QStringLiteral(">OCFD(") +
                              QString::number(m_ledgerYear) + QStringLiteral(")|>OCFD|>OCFD/P.U."));
    const QStringList second = {QString(),
                                QStringLiteral("Name"),
                                QStringLiteral("Sum (real)"),
                                QStringLiteral("Sum (nom)"),
                                QStringLiteral("Year"),
                                QStringLiteral("Prod."),
                                QStringLiteral("Life to"),
                                QStringLiteral("in Prod."),
                                QString(),
                                QStringLiteral("margin"),
                                QStringLiteral("(") + m_ctx.g.Currency_Abbreviation.toString() + QStringLiteral(")")};
    for (int c = 0; c < Columns; ++c)
        flexData->setTextMatrix(1, c, second[c]);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < Columns; ++c) {
            flexData->setCellFontBold(r, c, true);
            flexData->setCellForeColor(r, c, Navy);
            flexData->setCellBackColor(r, c, HeaderBack);
        }
}

void frm_sil::fillMSFlex()
{
    writeHeaders();
    // Rows are added as the walk needs them: 2 for the first heading, 3 for each change of
    // category (its total, an empty row, the next heading), then the last category total and,
    // after two empty rows, the unit's total.
    int rows = int(m_rows.size()) + 2;
    flexData->setRows(rows);
    int r = 2;
    bool inCategory = false;
    QVariant current;
    for (int i = 0; i < m_rows.size();) {
        const LedgerRow &row = m_rows.at(i);
        if (!inCategory) {
            rows += 2;
            flexData->setRows(rows);
            r += 1;
            writeHeading(r, row);
            current = row.categoryId;
            inCategory = true;
            r += 1;
        } else if (row.categoryId == current) {
            writeData(r, row);
            r += 1;
            ++i;
        } else {
            rows += 3;
            flexData->setRows(rows);
            writeCategoryTotal(r, current);
            r += 2;
            writeHeading(r, row);
            current = row.categoryId;
            r += 1;
        }
    }
    rows += 1;
    flexData->setRows(rows);
    writeCategoryTotal(rows - 1, inCategory ? current : QVariant());
    rows += 3;
    flexData->setRows(rows);
    writeUnitTotal(rows - 1);

    for (int row = 0; row < rows; ++row)
        for (int c : {Ocfd, Margin, PerUnit})
            flexData->setCellForeColor(row, c, OcfdText);
    fitColumns();
}

void frm_sil::fillRow(int row, const QColor &background)
{
    for (int c = 0; c < Columns; ++c)
        flexData->setCellBackColor(row, c, background);
}

void frm_sil::writeHeading(int row, const LedgerRow &r)
{
    flexData->setTextMatrix(row, Name, QStringLiteral("Category ") + plainText(r.category));
    flexData->setCellFontBold(row, Name, true);
    flexData->setCellForeColor(row, Name, Navy);
    fillRow(row, TotalBack);
}

void frm_sil::writeData(int row, const LedgerRow &r)
{
    flexData->setTextMatrix(row, Name, plainText(r.name));
    flexData->setTextMatrix(row, Real, amount(r.real));
    flexData->setTextMatrix(row, Nominal, amount(r.nom));
    flexData->setTextMatrix(row, Made, plainText(r.yi));
    flexData->setTextMatrix(row, Start, plainText(r.inUse));
    flexData->setTextMatrix(row, Life, plainText(r.ofUse));
    flexData->setTextMatrix(row, Years, plainText(r.yip));
    flexData->setTextMatrix(row, Ocfd, amount(r.ocfd));
    flexData->setTextMatrix(row, Margin, margin(r.margin));
    flexData->setTextMatrix(row, PerUnit, amount(r.perUnit));
}

void frm_sil::writeSums(int row, const QVariantList &values)
{
    flexData->setTextMatrix(row, Real, amount(values.value(0)));
    flexData->setTextMatrix(row, Ocfd, amount(values.value(1)));
    flexData->setTextMatrix(row, Margin, margin(values.value(2)));
    flexData->setTextMatrix(row, PerUnit, amount(values.value(3)));
    for (int c : {Real, Ocfd, Margin, PerUnit})
        flexData->setCellFontBold(row, c, true);
}

void frm_sil::writeCategoryTotal(int row, const QVariant &category)
{
    flexData->setTextMatrix(row, Name, QStringLiteral("Total for the Category:"));
    flexData->setCellFontBold(row, Name, true);
    flexData->setCellForeColor(row, Name, Navy);
    QVariantList values{QVariant(), QVariant(), QVariant(), QVariant()};
    // Without any ledger row there is no category, and so nothing to sum.
    if (category.isValid())
        if (auto e = sums(category, values))
            m_ctx.messages.error(*e, QStringLiteral(": "));
    writeSums(row, values);
}

void frm_sil::writeUnitTotal(int row)
{
    flexData->setTextMatrix(row, Name, QStringLiteral("Total for the Business Unit:"));
    flexData->setCellFontBold(row, Name, true);
    QVariantList values;
    if (auto e = sums(QVariant(), values))
        m_ctx.messages.error(*e, QStringLiteral(": "));
    writeSums(row, values);
    fillRow(row, TotalBack);
}

QString frm_sil::amount(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    return formatNumber(v.toDouble(), m_format);
}

// A margin is a ratio: two decimals, as margins show everywhere in the program, so that it
// does not read 0 when amounts show without decimals.
QString frm_sil::margin(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    return formatNumber(v.toDouble(), QStringLiteral("0.00"));
}

namespace {

// Text widths in one font, each shape measured once: an amount is measured with every digit
// replaced by the font's widest digit, so that all amounts of a length share one measurement
// and none is shown cut off.
class TextWidths
{
public:
    explicit TextWidths(const QFont &font)
        : m_metrics(font)
    {
        for (char d = '0'; d <= '9'; ++d)
            if (m_metrics.horizontalAdvance(QLatin1Char(d)) > m_metrics.horizontalAdvance(m_widestDigit))
                m_widestDigit = QLatin1Char(d);
    }
    int of(const QString &text)
    {
        QString shape = text;
        for (QChar &c : shape)
            if (c.isDigit())
                c = m_widestDigit;
        auto it = m_known.constFind(shape);
        if (it == m_known.constEnd())
            it = m_known.insert(shape, m_metrics.horizontalAdvance(shape));
        return *it;
    }

private:
    QFontMetrics m_metrics;
    QChar m_widestDigit = QLatin1Char('0');
    QHash<QString, int> m_known;
};

} // namespace

// The given widths, widened where the font needs more room for a text to show whole.
void frm_sil::fitColumns()
{
    QFont boldFont = flexData->font();
    boldFont.setBold(true);
    TextWidths normal(flexData->font());
    TextWidths bold(boldFont);
    for (int c = 0; c < Columns; ++c) {
        int twips = WidthsTwips[c];
        if (twips > 0) {
            int widest = -1;
            for (int r = 0; r < flexData->rows(); ++r) {
                const QString text = flexData->textMatrix(r, c);
                if (!text.isEmpty())
                    widest = qMax(widest, (flexData->cellFontBold(r, c) ? bold : normal).of(text));
            }
            if (widest >= 0)
                twips = qMax(twips, pixelsToTwips(flexData, widest) + PaddingTwips);
        }
        flexData->setColWidthTwips(c, twips);
    }
}

} // namespace tarvik
