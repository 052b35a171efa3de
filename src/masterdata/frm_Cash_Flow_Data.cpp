#include "frm_Cash_Flow_Data.h"

#include "core/ShownText.h"

#include "engine/Calculations.h"
#include "store/CashFlowRows.h"
#include "store/Connections.h"
#include "store/Database.h"
#include "store/RowChanges.h"
#include "store/ServerConnection.h"
#include "store/Sql.h"
#include "widgets/Conflict.h"
#include "widgets/GridExport.h"
#include "widgets/NumberFormatDelegate.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace tarvik {

namespace {

// bind looks up field by name in the bound model, so it must match a column there; format is
// handed as it stands to NumberFormatDelegate.
struct Column
{
    const char *field;
    const char *caption;
    const char *format;
};

// The grid's columns in order, with their captions and display formats.
const Column Columns[] = {
    {"Year", "Year", "General Number"},
    {"Sales", "Sales", "Standard"},
    {"Costs", "Costs", "Standard"},
    {"Working_Capital", "Working Capital", "Standard"},
    {"N_S_I", "Non-strategic Investments", "Standard"},
    {"Production_Volume", "Production Volume", "Grouped Number"},
};

// The unit's rows, each editable except its key: the year and the unit stay as created.
class CashFlowModel : public QSqlTableModel
{
public:
    using QSqlTableModel::QSqlTableModel;

    // Called when a write the view asked for fails (the view itself drops the result).
    std::function<void()> writeFailed;
    // Asked before an edit is taken; false refuses it (a reader of shared data).
    std::function<bool()> mayEdit;

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override
    {
        if (role == Qt::EditRole && mayEdit && !mayEdit())
            return false;
        return QSqlTableModel::setData(index, value, role);
    }
    // Where a written row is recorded for Undo, and what it is called there.
    DataEvents *events = nullptr;
    int unitId = 0;
    QString unitName;
    // Each year's Row_Version as read: a row's write names it.
    QMap<int, qint64> versions;
    WriteCheck check = WriteCheck::Version;
    // Why the last write failed.
    std::optional<Error> failure;

    bool submit() override
    {
        return recorded([this] { return QSqlTableModel::submit(); });
    }

    // The unit's filter lives in the server session, made again when the server went away.
    bool select() override
    {
        if (auto e = CashFlowRows::keepBound(database(), unitId, *this)) {
            setLastError(QSqlError(e->description, QString(), QSqlError::ConnectionError));
            return false;
        }
        return QSqlTableModel::select();
    }

    // Runs a write of the model's pending rows, recording what it changed.
    bool recorded(const std::function<bool()> &write)
    {
        RowChanges::Recorder record(database(), {{RowScope::Kind::CashFlow, unitId}});
        const bool ok = write();
        if (ok && events)
            events->record(record.finish(QStringLiteral("Edit Cash Flow Data of '%1'").arg(unitName)));
        if (!ok && writeFailed)
            writeFailed();
        return ok;
    }

protected:
    // The row goes through the store, which checks that nobody wrote it since it was read.
    bool updateRowInTable(int row, const QSqlRecord &values) override
    {
        failure.reset();
        const int year = record(row).value(QStringLiteral("Year")).toInt();
        VersionedWrite::Fields figures;
        for (int i = 0; i < values.count(); ++i)
            if (values.isGenerated(i) &&
                !QStringList{QStringLiteral("Year"), QStringLiteral("BU_id"), QStringLiteral("Row_Version")}.contains(
                    values.fieldName(i), Qt::CaseInsensitive))
                figures.append({values.fieldName(i), values.value(i)});
        qint64 version = versions.value(year);
        if (auto e = CashFlowRows::saveYear(database(), unitId, year, figures, version, check)) {
            failure = e;
            setLastError(QSqlError(e->description, QString(), QSqlError::TransactionError));
            return false;
        }
        versions.insert(year, version);
        // Told once written: the main window takes the file as it is now as its own change.
        emit beforeUpdate(row, const_cast<QSqlRecord &>(values));
        return true;
    }

public:
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QSqlTableModel::flags(index);
        if (index.column() == fieldIndex(QStringLiteral("Year")) ||
            index.column() == fieldIndex(QStringLiteral("BU_id")))
            f &= ~Qt::ItemIsEditable;
        return f;
    }
};

} // namespace

frm_Cash_Flow_Data::frm_Cash_Flow_Data(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("frm_Cash_Flow_Data"));
    setWindowTitle(QStringLiteral("Cash Flow Data"));
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    setAutoFillBackground(true);

    lbl_BU = new QLabel(this);
    lbl_BU->setObjectName(QStringLiteral("lbl_BU"));
    QFont large = lbl_BU->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    lbl_BU->setFont(large);
    lbl_Currency = new QLabel(this);
    lbl_Currency->setObjectName(QStringLiteral("lbl_Currency"));
    QFont bold = lbl_Currency->font();
    bold.setBold(true);
    lbl_Currency->setFont(bold);

    DBGrid1 = new QTableView(this);
    GridExport::install(DBGrid1, m_ctx.messages, QStringLiteral("Cash Flow Data"));
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // QWidget::palette() is read on this window, so the grid takes over the colours set above.
    DBGrid1->setPalette(QWidget::palette());
    DBGrid1->setAutoFillBackground(false);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 8);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(lbl_BU);
    layout->addWidget(lbl_Currency);
    layout->addSpacing(8);
    layout->addWidget(DBGrid1, 1);

    Form_Load();
}

frm_Cash_Flow_Data::~frm_Cash_Flow_Data()
{
    m_destroying = true;
    submitPending();
    // The model's queries go before the connection they run on.
    DBGrid1->setModel(nullptr);
    delete Data1;
    Data1 = nullptr;
    if (m_db.isValid() && m_db.connectionName() != m_ctx.db.Data_Server.connectionName())
        Database::close(m_db);
}

void frm_Cash_Flow_Data::Form_Load()
{
    const Global_Variables &g = m_ctx.g;
    lbl_BU->setText(shownName(g.Current_BU_Name));
    lbl_Currency->setText(QStringLiteral("Currency: ") + g.Currency_Abbreviation.toString());
    // Every year of the unit's investment range gets its row before the grid shows; a failure
    // has been reported, and the grid shows the rows there are.
    Check_Cash_Flow_Years(m_ctx);
    bind();
}

bool frm_Cash_Flow_Data::bind()
{
    // Figures on a server are edited there, on the program's connection to it.
    if (m_ctx.db.Data_Server.isValid()) {
        m_db = m_ctx.db.Data_Server;
    } else if (auto e = Database::open(m_ctx.g.DB_Path, m_db)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return false;
    }
    auto *model = new CashFlowModel(this, m_db);
    // Reported after the view has finished with the editor.
    model->writeFailed = [this] { QTimer::singleShot(0, this, &frm_Cash_Flow_Data::reportWriteError); };
    model->mayEdit = [this] { return !refuseSharedChange(m_ctx); };
    model->events = &m_ctx.g.dataEvents;
    model->unitId = m_ctx.g.Current_BU_ID;
    model->unitName = m_ctx.g.Current_BU_Name;
    Data1 = model;
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setEditStrategy(QSqlTableModel::OnRowChange);
    connect(Data1, &QSqlTableModel::beforeUpdate, this, &frm_Cash_Flow_Data::DBGrid1_BeforeUpdate);
    model->unitId = m_ctx.g.Current_BU_ID;
    if (auto e = CashFlowRows::versions(m_db, m_ctx.g.Current_BU_ID, model->versions)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return false;
    }
    if (auto e = CashFlowRows::bind(m_db, m_ctx.g.Current_BU_ID, *Data1)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return false;
    }

    DBGrid1->setModel(Data1);
    DBGrid1->hideColumn(Data1->fieldIndex(QStringLiteral("BU_id")));
    DBGrid1->hideColumn(Data1->fieldIndex(QStringLiteral("Row_Version")));
    const QFontMetrics metrics = DBGrid1->horizontalHeader()->fontMetrics();
    for (const Column &c : Columns) {
        const int col = Data1->fieldIndex(QString::fromLatin1(c.field));
        const QString caption = QString::fromLatin1(c.caption);
        Data1->setHeaderData(col, Qt::Horizontal, caption);
        auto *delegate = new NumberFormatDelegate(QString::fromLatin1(c.format), Qt::AlignRight, DBGrid1);
        DBGrid1->setItemDelegateForColumn(col, delegate);
        // Direct: the row's changes must be dropped before the view writes the row.
        connect(delegate, &NumberFormatDelegate::refused, this, &frm_Cash_Flow_Data::refuse);
        const int amount = metrics.horizontalAdvance(QStringLiteral("-000,000,000,000.00"));
        DBGrid1->setColumnWidth(col, qMax(metrics.horizontalAdvance(caption), amount) + 24);
    }
    DBGrid1->setColumnWidth(Data1->fieldIndex(QStringLiteral("Year")),
                            metrics.horizontalAdvance(QStringLiteral("Year0000")) + 16);
    DBGrid1->horizontalHeader()->setStretchLastSection(false);
    return true;
}

void frm_Cash_Flow_Data::DBGrid1_BeforeUpdate()
{
    m_ctx.g.Recalc_Needed = true;
    m_ctx.g.dataEvents.raise();
}

void frm_Cash_Flow_Data::refuse(const QModelIndex &index, const QString &text)
{
    if (!Data1)
        return;
    const int row = index.row();
    const QString year = Data1->data(Data1->index(row, Data1->fieldIndex(QStringLiteral("Year")))).toString();
    const QString caption = Data1->headerData(index.column(), Qt::Horizontal).toString();
    Data1->revertRow(row);
    // The three texts go in with one arg call: a typed "%2" is then shown as typed and not
    // replaced by the caption.
    const QString message = QStringLiteral("\"%1\" is not a number. %2 takes numbers only (or an empty cell); "
                                           "the changes to the row of %3 have not been written.")
                                .arg(text.trimmed(), caption, year);
    // The box opens once the editor has closed, so that it does not commit a second time.
    QTimer::singleShot(0, this, [this, message] { m_ctx.messages.inform(message, QStringLiteral("Invalid data")); });
}

bool frm_Cash_Flow_Data::submitPending()
{
    if (!Data1 || !Data1->isDirty())
        return true;
    // A failure is reported below, not by the model's own report.
    auto *model = static_cast<CashFlowModel *>(Data1);
    const auto failed = std::exchange(model->writeFailed, nullptr);
    const bool ok = model->recorded([model] { return model->submitAll(); });
    model->writeFailed = failed;
    if (ok)
        return true;
    reportWriteError();
    return !Data1->isDirty();
}

void frm_Cash_Flow_Data::reportWriteError()
{
    if (!Data1 || !Data1->lastError().isValid())
        return;
    auto *model = static_cast<CashFlowModel *>(Data1);
    const std::optional<Error> failure = model->failure;
    if (Conflict::changed(failure)) {
        if (!m_destroying) // asked on close already; a window going away asks nothing
            otherUsersChange();
        return;
    }
    if (Conflict::deleted(failure)) {
        Conflict::tellDeleted(m_ctx.messages, What);
        reread({});
        return;
    }
    const Error e = failure ? *failure : errorOf(Data1->lastError(), Data1->database().driver());
    // The server gone: the typed figures stay, written when the row is left again.
    if (!ServerConnection::isUnreachable(e))
        Data1->revertAll();
    m_ctx.messages.error(e, QStringLiteral(": "));
}

void frm_Cash_Flow_Data::otherUsersChange()
{
    auto *model = static_cast<CashFlowModel *>(Data1);
    // The typed cells of the rows still to be written, by year.
    QMap<int, QList<std::pair<int, QVariant>>> typed;
    const int yearColumn = Data1->fieldIndex(QStringLiteral("Year"));
    for (int row = 0; row < Data1->rowCount(); ++row) {
        const int year = Data1->data(Data1->index(row, yearColumn)).toInt();
        for (int col = 0; col < Data1->columnCount(); ++col)
            if (Data1->isDirty(Data1->index(row, col)))
                typed[year].append({col, Data1->data(Data1->index(row, col))});
    }
    switch (Conflict::ask(m_ctx.messages, What)) {
    case Conflict::Choice::Overwrite:
    {
        model->check = WriteCheck::Overwrite;
        const auto failed = std::exchange(model->writeFailed, nullptr);
        const bool ok = model->recorded([model] { return model->submitAll(); });
        model->writeFailed = failed;
        model->check = WriteCheck::Version;
        if (!ok)
            reportWriteError();
        return;
    }
    case Conflict::Choice::Reload:
        reread(typed);
        return;
    case Conflict::Choice::Cancel:
        return; // the typed figures stay, not written
    }
}

void frm_Cash_Flow_Data::reread(const QMap<int, QList<std::pair<int, QVariant>>> &typed)
{
    auto *model = static_cast<CashFlowModel *>(Data1);
    Data1->revertAll();
    if (auto e = CashFlowRows::versions(m_db, model->unitId, model->versions))
        m_ctx.messages.error(*e, QStringLiteral(": "));
    if (!Data1->select())
        m_ctx.messages.error(errorOf(Data1->lastError(), Data1->database().driver()), QStringLiteral(": "));
    while (Data1->canFetchMore())
        Data1->fetchMore();
    // The other user's figures show; what was typed goes back into its cells, to be written
    // when the row is left.
    const int yearColumn = Data1->fieldIndex(QStringLiteral("Year"));
    for (int row = 0; row < Data1->rowCount(); ++row) {
        const auto cells = typed.constFind(Data1->data(Data1->index(row, yearColumn)).toInt());
        if (cells == typed.constEnd())
            continue;
        for (const auto &[col, value] : *cells)
            Data1->setData(Data1->index(row, col), value);
    }
}

void frm_Cash_Flow_Data::closeEvent(QCloseEvent *e)
{
    // A row still being edited is written as leaving it would.
    if (DBGrid1->currentIndex().isValid())
        DBGrid1->setCurrentIndex(QModelIndex());
    // Figures that met another user's change and were not given up stay open for the user.
    if (!submitPending()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace tarvik
