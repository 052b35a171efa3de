#pragma once

#include "core/Context.h"
#include "core/Error.h"
#include "store/LedgerRows.h"
#include "widgets/FlexGrid.h"

#include <QSqlDatabase>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace tarvik {

// The strategic investment ledger of the current unit: one line per investment of Q_SIL,
// grouped by category with a total per category and one for the unit. Built once at load.
class frm_sil : public QWidget
{
    Q_OBJECT
public:
    // Grid columns.
    enum Column { Key, Name, Real, Nominal, Made, Start, Life, Years, Ocfd, Margin, PerUnit, Columns };

    explicit frm_sil(Context &ctx, QWidget *parent = nullptr);
    ~frm_sil() override;

    QLabel *lbl_BU = nullptr;
    QLabel *lbl_Currency = nullptr;
    FlexGrid *flexData = nullptr;

    void Form_Load();

public slots:
    // Reads the ledger again after a recalculation, keeping the scroll position.
    void refresh();

public:
    // Opens the window's own connection on DB_Path and reads Q_SIL for the ledger year.
    std::optional<Error> createRS();
    void fillMSFlex();

private:
    struct Fit;
    // The sums of real, OCFD, OCFDMarg and OCFDPU over one category's rows, or over all rows
    // when `category` is not valid. Null sums (no rows) show as empty cells.
    std::optional<Error> sums(const QVariant &category, QVariantList &out) const;
    void fillCells();
    void writeHeaders();
    void writeHeading(int row, const LedgerRow &r);
    void writeData(int row, const LedgerRow &r);
    void writeCategoryTotal(int row, const QVariant &category);
    void writeUnitTotal(int row);
    void writeSums(int row, const QVariantList &values, const QColor &background);
    void put(int row, int col, const QString &text, FlexGrid::CellStyle style = {});
    void paint(int row, int col, FlexGrid::CellStyle style);
    QString amount(const QVariant &v) const;
    QString perUnit(const QVariant &v) const;
    QString margin(const QVariant &v) const;
    void fitColumns();

    Context &m_ctx;
    QSqlDatabase m_db;
    QString m_format;
    int m_ledgerYear = 0;
    QList<LedgerRow> m_rows;
    LedgerSums m_sums;
    std::unique_ptr<Fit> m_fit; // the widest texts written, by column
};

} // namespace tarvik
