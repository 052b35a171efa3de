#include "frm_sil.h"

#include "core/ShownText.h"

#include "core/NumberPattern.h"
#include "store/Database.h"
#include "store/LedgerRows.h"
#include "widgets/FlexGrid.h"
#include "widgets/Fonts.h"
#include "widgets/GridExport.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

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
        // The shape is built in one buffer: a copy is made only for a shape not seen before.
        m_shape.resize(text.size());
        QChar *out = m_shape.data();
        const QChar *in = text.constData();
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = in[i].isDigit() ? m_widestDigit : in[i];
        auto it = m_known.constFind(m_shape);
        if (it == m_known.constEnd())
            it = m_known.insert(m_shape, m_metrics.horizontalAdvance(m_shape));
        return *it;
    }

private:
    QFontMetrics m_metrics;
    QChar m_widestDigit = QLatin1Char('0');
    QString m_shape;
    QHash<QString, int> m_known;
};

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

struct frm_sil::Fit
{
    explicit Fit(const QFont &font)
        : normal(font)
        , bold(boldOf(font))
    {
        std::fill(std::begin(widest), std::end(widest), -1);
    }
    void note(int col, const QString &text, bool isBold)
    {
        if (!text.isEmpty())
            widest[col] = qMax(widest[col], (isBold ? bold : normal).of(text));
    }
    TextWidths normal, bold;
    int widest[Columns];
};

frm_sil::frm_sil(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("frm_sil"));
    setWindowTitle(QStringLiteral("Strategic Investment Ledger"));

    lbl_BU = new QLabel(this);
    lbl_BU->setObjectName(QStringLiteral("lbl_BU"));
    lbl_BU->setFont(QFont(sheetFontFamily(), 18, QFont::Bold));
    lbl_Currency = new QLabel(this);
    lbl_Currency->setObjectName(QStringLiteral("lbl_Currency"));
    lbl_Currency->setFont(QFont(sheetFontFamily(), 12, QFont::Bold));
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
    lbl_BU->setText(shownName(g.Current_BU_Name));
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
    m_sums = {};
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
    if (auto e = LedgerRows::rows(m_db, m_ledgerYear, m_rows))
        return e;
    m_sums = LedgerSums(m_rows, LedgerRows::plainSums(m_db));
    return std::nullopt;
}

std::optional<Error> frm_sil::sums(const QVariant &category, QVariantList &out) const
{
    if (auto taken = m_sums.of(category)) {
        out = *taken;
        return std::nullopt;
    }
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
    m_fit = std::make_unique<Fit>(flexData->font());
    {
        FlexGrid::Fill fill(*flexData); // thousands of cells: one repaint, not one per cell
        fillCells();
    }
    fitColumns();
}

void frm_sil::fillCells()
{
    writeHeaders();
    // The walk lays the rows out first, so that the grid takes its row count once: 2 rows are
    // added for the first heading, 3 for each change of category (its total, an empty row, the
    // next heading), then 1 for the last category total and 3 for the unit's total after two
    // empty rows.
    enum Kind { Heading, Data, CategoryTotal };
    struct Line
    {
        Kind kind;
        int row;
        qsizetype index; // the Q_SIL row; for a total, the first row of its category
    };
    QList<Line> lines;
    lines.reserve(m_rows.size() + 64);
    int rows = int(m_rows.size()) + 2;
    int r = 2;
    qsizetype heading = -1; // the first row of the current category
    for (qsizetype i = 0; i < m_rows.size();) {
        const LedgerRow &row = m_rows.at(i);
        if (heading < 0) {
            rows += 2;
            r += 1;
            lines.append({Heading, r, i});
            heading = i;
            r += 1;
        } else if (row.categoryId == m_rows.at(heading).categoryId) {
            lines.append({Data, r, i});
            r += 1;
            ++i;
        } else {
            rows += 3;
            lines.append({CategoryTotal, r, heading});
            r += 2;
            lines.append({Heading, r, i});
            heading = i;
            r += 1;
        }
    }
    rows += 1;
    lines.append({CategoryTotal, rows - 1, heading});
    rows += 3;
    flexData->setRows(rows);

    QList<bool> written(rows, false);
    for (const Line &line : lines) {
        switch (line.kind) {
        case Heading:
            writeHeading(line.row, m_rows.at(line.index));
            break;
        case Data:
            writeData(line.row, m_rows.at(line.index));
            break;
        case CategoryTotal:
            // Without any ledger row there is no category, and so nothing to sum.
            writeCategoryTotal(line.row, line.index < 0 ? QVariant() : m_rows.at(line.index).categoryId);
            break;
        }
        written[line.row] = true;
    }
    writeUnitTotal(rows - 1);
    written[rows - 1] = true;
    // The OCFD columns are red throughout, in the headers and the empty rows too.
    for (int row = 0; row < rows; ++row)
        if (row < 2 || !written.at(row))
            for (int c : {Ocfd, Margin, PerUnit})
                paint(row, c, {});
}

// A cell below the headers; the OCFD columns' text is red over any other colour.
void frm_sil::put(int row, int col, const QString &text, FlexGrid::CellStyle style)
{
    if (col >= Ocfd)
        style.fore = OcfdText;
    flexData->setCell(row, col, text, style);
    m_fit->note(col, text, style.bold);
}

void frm_sil::paint(int row, int col, FlexGrid::CellStyle style)
{
    if (col >= Ocfd)
        style.fore = OcfdText;
    flexData->setCellStyle(row, col, style);
}

void frm_sil::writeHeading(int row, const LedgerRow &r)
{
    for (int c = 0; c < Columns; ++c)
        if (c == Name)
            put(row, c, QStringLiteral("Category ") + shownName(plainText(r.category)), {Navy, TotalBack, true});
        else
            paint(row, c, {{}, TotalBack, false});
}

void frm_sil::writeData(int row, const LedgerRow &r)
{
    put(row, Name, shownName(plainText(r.name)));
    put(row, Real, amount(r.real));
    put(row, Nominal, amount(r.nom));
    put(row, Made, plainText(r.yi));
    put(row, Start, plainText(r.inUse));
    put(row, Life, plainText(r.ofUse));
    put(row, Years, plainText(r.yip));
    put(row, Ocfd, amount(r.ocfd));
    put(row, Margin, margin(r.margin));
    put(row, PerUnit, perUnit(r.perUnit));
}

// The sums in bold, in the columns of real, OCFD, OCFDMarg and OCFDPU; `background` across the
// other columns too where it is valid.
void frm_sil::writeSums(int row, const QVariantList &values, const QColor &background)
{
    for (int c = Real; c < Columns; ++c) {
        const FlexGrid::CellStyle style{{}, background, true};
        switch (c) {
        case Real:
            put(row, c, amount(values.value(0)), style);
            break;
        case Ocfd:
            put(row, c, amount(values.value(1)), style);
            break;
        case Margin:
            put(row, c, margin(values.value(2)), style);
            break;
        case PerUnit:
            put(row, c, perUnit(values.value(3)), style);
            break;
        default:
            if (background.isValid())
                paint(row, c, {{}, background, false});
        }
    }
}

void frm_sil::writeCategoryTotal(int row, const QVariant &category)
{
    put(row, Name, QStringLiteral("Total for the Category:"), {Navy, {}, true});
    QVariantList values{QVariant(), QVariant(), QVariant(), QVariant()};
    if (category.isValid())
        if (auto e = sums(category, values))
            m_ctx.messages.error(*e, QStringLiteral(": "));
    writeSums(row, values, QColor());
}

void frm_sil::writeUnitTotal(int row)
{
    paint(row, Key, {{}, TotalBack, false});
    put(row, Name, QStringLiteral("Total for the Business Unit:"), {{}, TotalBack, true});
    QVariantList values;
    if (auto e = sums(QVariant(), values))
        m_ctx.messages.error(*e, QStringLiteral(": "));
    writeSums(row, values, TotalBack);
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

// The OCFD per production unit: two decimals, as the ledger's report prints it, whatever the
// amounts show ("3.44", not "3").
QString frm_sil::perUnit(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    return formatNumber(v.toDouble(), QStringLiteral("#,#0.00"));
}

// The given widths, widened where the font needs more room for a text to show whole: the
// headers are measured here, the rest as they were written.
void frm_sil::fitColumns()
{
    if (!m_fit)
        m_fit = std::make_unique<Fit>(flexData->font());
    for (int r = 0; r < qMin(2, flexData->rows()); ++r)
        for (int c = 0; c < Columns; ++c)
            m_fit->note(c, flexData->textMatrix(r, c), flexData->cellFontBold(r, c));
    for (int c = 0; c < Columns; ++c) {
        int twips = WidthsTwips[c];
        if (twips > 0 && m_fit->widest[c] >= 0)
            twips = qMax(twips, pixelsToTwips(flexData, m_fit->widest[c]) + PaddingTwips);
        flexData->setColWidthTwips(c, twips);
    }
    m_fit.reset();
}

} // namespace tarvik
