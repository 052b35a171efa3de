/*
 * Shows the recorded changes of the current unit and its currency in a read-only grid with two
 * filters. refresh reads the filter choices, refills both combo boxes and then calls fillGrid,
 * which reads the lines that match the two filters. A new choice in a combo box runs fillGrid
 * alone. refresh runs once at the end of the constructor and again on each dataChanged signal, so
 * the unit is taken afresh from the shared globals each time.
 */
#include "Frm_History.h"

#include "core/ShownText.h"

#include "store/ChangeHistory.h"
#include "store/Connections.h"
#include "widgets/GridExport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// These two texts are for display only: chosen recognises the "all" entry by its index 0, so it
// has to stay first.
const QString AllTables = QStringLiteral("(all tables)");
const QString AllUsers = QStringLiteral("(all users)");

// The combo's entries: "all" first, then `names`; the current one kept when it is still there.
void fill(QComboBox *combo, const QString &all, const QStringList &names)
{
    const QString current = combo->currentText();
    // Clearing and refilling would emit currentIndexChanged, and Cmd_Filter_Click would query with
    // a half-filled combo box. With the signals held back, refresh loads the grid once, after both
    // boxes are complete.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItem(all);
    combo->addItems(names);
    const int index = combo->findText(current, Qt::MatchExactly);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

// An empty string stands for "no filter". It covers index 0, the "all" entry, and index -1, a
// combo box without entries.
QString chosen(const QComboBox *combo)
{
    return combo->currentIndex() <= 0 ? QString() : combo->currentText();
}

} // namespace

Frm_History::Frm_History(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("Frm_History"));
    setWindowTitle(QStringLiteral("History"));
    lbl_BU = new QLabel(this);
    lbl_BU->setObjectName(QStringLiteral("lbl_BU"));
    QFont bold = lbl_BU->font();
    bold.setBold(true);
    lbl_BU->setFont(bold);
    Cmb_Table = new QComboBox(this);
    Cmb_Table->setObjectName(QStringLiteral("Cmb_Table"));
    Cmb_User = new QComboBox(this);
    Cmb_User->setObjectName(QStringLiteral("Cmb_User"));
    Grid_History = new QTableWidget(this);
    Grid_History->setObjectName(QStringLiteral("Grid_History"));
    Grid_History->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_History->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_History->verticalHeader()->hide();
    // The eight headings have the same order as the cells array in fillGrid; a new column must be
    // added in both places and to the loop there.
    Grid_History->setColumnCount(8);
    Grid_History->setHorizontalHeaderLabels(
        {QStringLiteral("Time (UTC)"), QStringLiteral("User"), QStringLiteral("Table"), QStringLiteral("Row"),
         QStringLiteral("Change"), QStringLiteral("Field"), QStringLiteral("Old value"), QStringLiteral("New value")});
    Grid_History->horizontalHeader()->setStretchLastSection(true);
    GridExport::install(Grid_History, m_ctx.messages, QStringLiteral("History"));

    auto *filters = new QHBoxLayout;
    auto *tableLabel = new QLabel(QStringLiteral("&Table:"), this);
    tableLabel->setBuddy(Cmb_Table);
    filters->addWidget(tableLabel);
    filters->addWidget(Cmb_Table);
    auto *userLabel = new QLabel(QStringLiteral("&User:"), this);
    userLabel->setBuddy(Cmb_User);
    filters->addSpacing(16);
    filters->addWidget(userLabel);
    filters->addWidget(Cmb_User);
    filters->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl_BU);
    layout->addLayout(filters);
    layout->addWidget(Grid_History, 1);

    connect(Cmb_Table, &QComboBox::currentIndexChanged, this, &Frm_History::Cmb_Filter_Click);
    connect(Cmb_User, &QComboBox::currentIndexChanged, this, &Frm_History::Cmb_Filter_Click);
    // Another save shows here too while the window is open.
    connect(&m_ctx.g.dataEvents, &DataEvents::dataChanged, this, &Frm_History::refresh);
    resize(1100, 600);
    refresh();
}

void Frm_History::refresh()
{
    const Global_Variables &g = m_ctx.g;
    lbl_BU->setText(QStringLiteral("Changes of %1 and its currency %2, newest first")
                        .arg(shownName(g.Current_BU_Name), g.Currency_Abbreviation.toString()));
    QStringList tables, users;
    // A failed read leaves before the combo boxes and the grid are touched, so both keep their
    // earlier content.
    if (auto e = ChangeHistory::choices(m_ctx.db.masterData(), g.Current_BU_ID, g.Current_Currency_ID, tables, users)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return;
    }
    fill(Cmb_Table, AllTables, tables);
    fill(Cmb_User, AllUsers, users);
    // Comes after both fill calls because fillGrid takes its filters from the combo boxes, and a
    // name that has gone has by then fallen back to "all".
    fillGrid();
}

void Frm_History::Cmb_Filter_Click()
{
    fillGrid();
}

void Frm_History::fillGrid()
{
    const Global_Variables &g = m_ctx.g;
    QList<ChangeLine> lines;
    if (auto e = ChangeHistory::lines(m_ctx.db.masterData(), g.Current_BU_ID, g.Current_Currency_ID, chosen(Cmb_Table),
                                      chosen(Cmb_User), lines)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return;
    }
    // Setting the row count drops surplus rows from a longer earlier result; in the rows that
    // stay, setItem deletes the old item and takes ownership of the new one.
    Grid_History->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const ChangeLine &l = lines.at(r);
        const QString cells[] = {l.at, l.user, l.table, l.key, l.action, l.field, l.before, l.after};
        for (int c = 0; c < 8; ++c)
            Grid_History->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    Grid_History->resizeColumnsToContents();
}

} // namespace tarvik
