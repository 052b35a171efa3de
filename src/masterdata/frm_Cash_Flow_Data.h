#pragma once

#include "core/Context.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QVariant>
#include <QWidget>

class QLabel;
class QSqlTableModel;
class QTableView;

namespace tarvik {

// The yearly operating figures of the selected unit, one row per year of its investment
// range, typed straight into the grid. A changed row is written when the user leaves it (or
// presses Enter), and marks the results stale once written.
class frm_Cash_Flow_Data : public QWidget
{
    Q_OBJECT
public:
    explicit frm_Cash_Flow_Data(Context &ctx, QWidget *parent = nullptr);
    ~frm_Cash_Flow_Data() override;

    QLabel *lbl_BU = nullptr;
    QLabel *lbl_Currency = nullptr;
    QTableView *DBGrid1 = nullptr;
    QSqlTableModel *Data1 = nullptr; // the unit's Cash_Flow_Data rows, on the window's own connection

public slots:
    void DBGrid1_BeforeUpdate();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void Form_Load();
    bool bind();
    // A cell that is not a number: the row's changes are dropped at once, the message follows.
    void refuse(const QModelIndex &index, const QString &text);
    void reportWriteError();
    // A row another user wrote since it was read: Reload / Overwrite / Cancel.
    void otherUsersChange();
    // Reads the rows again, then types `typed` (cells by year) back into them.
    void reread(const QMap<int, QList<std::pair<int, QVariant>>> &typed);

    static inline const QString What = QStringLiteral("cash flow year");
    // Writes a changed row that is still pending; false when the write failed.
    bool submitPending();

    Context &m_ctx;
    QSqlDatabase m_db;
    bool m_destroying = false;
};

} // namespace tarvik
