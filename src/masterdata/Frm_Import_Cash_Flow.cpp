/*
 * Lets the user choose a CSV file, compares its figures with the stored ones and writes them for
 * the current unit. loadFile reads and decodes the file into m_text, parse turns that text into
 * m_file, and preview draws m_file against m_stored and decides whether Import is enabled. The
 * text is kept so that another decimal separator can be applied without reading the file again.
 * The constructor loads the year range and the stored figures first, because parse and preview
 * depend on them. Cmd_Import_Click writes m_file with the versions read beside the figures, and
 * asks the user when the data has changed meanwhile.
 */
#include "Frm_Import_Cash_Flow.h"

#include "core/ShownText.h"

#include "store/Connections.h"
#include "store/RowChanges.h"
#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "widgets/Conflict.h"
#include "widgets/Controls.h"
#include "widgets/EditState.h"
#include "widgets/GridExport.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// A missing figure gets its own text so that it can be told from a stored 0.
QString figureText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("(empty)");
    return formatNumber(v.toDouble(), QStringLiteral("Standard"));
}

// An empty stored figure equals only an empty incoming one, so a stored 0 against an empty cell is
// a change. Two numbers are compared exactly, without a tolerance.
bool same(const QVariant &stored, const std::optional<double> &incoming)
{
    if (!stored.isValid() || stored.isNull())
        return !incoming;
    return incoming && stored.toDouble() == *incoming;
}

} // namespace

Frm_Import_Cash_Flow::Frm_Import_Cash_Flow(Context &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("Frm_Import_Cash_Flow"));
    setWindowTitle(QStringLiteral("Import Cash Flow Data"));
    lbl_BU = named(new QLabel(shownName(m_ctx.g.Current_BU_Name), this), "lbl_BU");
    QFont large = lbl_BU->font();
    large.setPointSizeF(large.pointSizeF() * 1.4);
    large.setBold(true);
    lbl_BU->setFont(large);
    Txt_File = named(new QLineEdit(this), "Txt_File");
    Txt_File->setReadOnly(true);
    Cmd_Browse = button(this, "Cmd_Browse", QStringLiteral("&Choose File..."));
    Cmb_Decimal = named(new QComboBox(this), "Cmb_Decimal");
    // The item data holds the bare separator and the caption is only for reading; decimalPoint
    // uses the data.
    const QString own = QLocale().decimalPoint();
    Cmb_Decimal->addItem(QStringLiteral("%1 (this computer's)").arg(own), own);
    Cmb_Decimal->addItem(QStringLiteral(". (point)"), QStringLiteral("."));
    Cmb_Decimal->addItem(QStringLiteral(", (comma)"), QStringLiteral(","));
    lbl_Mapping = named(new QLabel(this), "lbl_Mapping");
    lbl_Mapping->setWordWrap(true);
    Grid_Preview = named(new QTableWidget(this), "Grid_Preview");
    Grid_Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Preview->verticalHeader()->hide();
    GridExport::install(Grid_Preview, m_ctx.messages, QStringLiteral("Import Preview"));
    lst_Problems = named(new QListWidget(this), "lst_Problems");
    lst_Problems->setMaximumHeight(lst_Problems->fontMetrics().height() * 6);
    lbl_Status = named(new QLabel(this), "lbl_Status");
    lbl_Status->setWordWrap(true);
    Cmd_Import = button(this, "Cmd_Import", QStringLiteral("&Import"));
    Cmd_Close = button(this, "Cmd_Close", QStringLiteral("Close"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File:"), this));
    fileRow->addWidget(Txt_File, 1);
    fileRow->addWidget(Cmd_Browse);
    fileRow->addSpacing(12);
    fileRow->addWidget(new QLabel(QStringLiteral("Decimal separator:"), this));
    fileRow->addWidget(Cmb_Decimal);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lbl_Status, 1);
    buttons->addWidget(Cmd_Import);
    buttons->addWidget(Cmd_Close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl_BU);
    layout->addLayout(fileRow);
    layout->addWidget(lbl_Mapping);
    layout->addWidget(Grid_Preview, 1);
    layout->addWidget(new QLabel(QStringLiteral("Lines that cannot be imported:"), this));
    layout->addWidget(lst_Problems);
    layout->addLayout(buttons);
    resize(900, 600);

    connect(Cmd_Browse, &QPushButton::clicked, this, &Frm_Import_Cash_Flow::Cmd_Browse_Click);
    connect(Cmd_Import, &QPushButton::clicked, this, &Frm_Import_Cash_Flow::Cmd_Import_Click);
    connect(Cmd_Close, &QPushButton::clicked, this, &QDialog::close);
    // Connected after the entries were added, so filling the box does not trigger it. A null
    // m_text means that there is no text to parse yet.
    connect(Cmb_Decimal, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_text.isNull())
            parse();
    });

    // The unit's years are those the grid shows: every year of its investment range has its row.
    Check_Cash_Flow_Years(m_ctx);
    // The range must be known before a file is loaded, because parse hands both years to
    // CashFlowCsv::parse.
    if (auto e = CashFlowImport::years(m_ctx.db.masterData(), m_ctx.g.Current_BU_ID, m_firstYear, m_lastYear))
        m_ctx.messages.error(*e, QStringLiteral(": "));
    readStored();
    preview();
}

// The versions are read only after the figures were read without an error, so one call shows at
// most one message. It runs at the start and again when the user chooses to reload after a
// conflict.
void Frm_Import_Cash_Flow::readStored()
{
    // The versions with the figures: the import replaces what the preview showed, or nothing.
    if (auto e = CashFlowImport::stored(m_ctx.db.masterData(), m_ctx.g.Current_BU_ID, m_stored))
        m_ctx.messages.error(*e, QStringLiteral(": "));
    else if (auto v = CashFlowImport::versions(m_ctx.db.masterData(), m_ctx.g.Current_BU_ID, m_versions))
        m_ctx.messages.error(*v, QStringLiteral(": "));
}

QChar Frm_Import_Cash_Flow::decimalPoint() const
{
    const QString p = Cmb_Decimal->currentData().toString();
    // The locale gives its decimal point as a string while the parser takes one character, so the
    // first is used, with a point as the fallback.
    return p.isEmpty() ? QLatin1Char('.') : p.at(0);
}

bool Frm_Import_Cash_Flow::loadFile(const QString &path)
{
    Txt_File->setText(QDir::toNativeSeparators(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // Dropping the old text keeps a later change of the separator from bringing the previous
        // file back into the preview. The problem put into the fresh m_file disables Import.
        m_text = QString();
        m_file = CashFlowCsv::File{};
        m_file.problems
            << QStringLiteral("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        preview();
        return false;
    }
    QString problem;
    const QByteArray bytes = CashFlowCsv::read(f, problem);
    // read and decode report through the same string: once read has set a problem, decode is
    // skipped and the problem is listed.
    m_text = problem.isEmpty() ? CashFlowCsv::decode(bytes, problem) : QString();
    if (!problem.isEmpty()) {
        m_file = CashFlowCsv::File{};
        m_file.problems << problem;
        preview();
        return false;
    }
    parse();
    // True says that the file could be read, not that it can be imported; lines that cannot be
    // taken are in m_file.problems.
    return true;
}

void Frm_Import_Cash_Flow::parse()
{
    m_file = CashFlowCsv::parse(m_text, decimalPoint(), m_firstYear, m_lastYear);
    preview();
}

void Frm_Import_Cash_Flow::preview()
{
    // Clears items and headings but keeps the grid's dimensions, which are set anew below from the
    // parsed file.
    Grid_Preview->clear();
    lst_Problems->clear();
    lst_Problems->addItems(m_file.problems);
    QStringList mapping;
    // Holds the indexes of the figures that have a column in the file. Entry c is shown in grid
    // column c + 2, after "Line" and "Year", so figures 0 and 3 alone would fill columns 2 and 3.
    QList<int> shown;
    if (m_file.yearColumn >= 0)
        mapping << QStringLiteral("Year \u2190 \"%1\"").arg(m_file.header.value(m_file.yearColumn).trimmed());
    for (int k = 0; k < CashFlowCsv::FigureCount; ++k)
        if (m_file.hasColumn(k)) {
            shown << k;
            mapping << QStringLiteral("%1 \u2190 \"%2\"")
                           .arg(QString::fromLatin1(CashFlowCsv::captions()[size_t(k)]),
                                m_file.header.value(m_file.columnOf[size_t(k)]).trimmed());
        }
    QString text = mapping.isEmpty() ? QString() : QStringLiteral("Columns: ") + mapping.join(QStringLiteral(", "));
    if (!m_file.ignoredColumns.isEmpty())
        text += QStringLiteral(". Not imported: ") + m_file.ignoredColumns.join(QStringLiteral(", "));
    lbl_Mapping->setText(text);

    QStringList headings{QStringLiteral("Line"), QStringLiteral("Year")};
    for (int k : shown)
        headings << QString::fromLatin1(CashFlowCsv::captions()[size_t(k)]);
    Grid_Preview->setColumnCount(int(headings.size()));
    Grid_Preview->setHorizontalHeaderLabels(headings);
    Grid_Preview->setRowCount(int(m_file.rows.size()));
    int changes = 0;
    const QColor changed(255, 236, 160);
    for (int r = 0; r < m_file.rows.size(); ++r) {
        const CashFlowCsv::Row &row = m_file.rows.at(r);
        Grid_Preview->setItem(r, 0, new QTableWidgetItem(QString::number(row.line)));
        Grid_Preview->setItem(r, 1, new QTableWidgetItem(QString::number(row.year)));
        // A year without a stored row has no old figures. They count as empty, so a number in the
        // file is marked as a change and an empty cell is not.
        const bool isNew = !m_stored.contains(row.year);
        for (int c = 0; c < shown.size(); ++c) {
            const int k = shown.at(c);
            const auto &incoming = row.values[size_t(k)];
            const QVariant was = isNew ? QVariant() : m_stored.value(row.year)[size_t(k)];
            const QString now =
                incoming ? formatNumber(*incoming, QStringLiteral("Standard")) : QStringLiteral("(empty)");
            auto *item = new QTableWidgetItem(now);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Only differing cells show both values and the colour. A stored 100 against 120 in
            // the file appears as old, arrow, new and adds one to the count; 100 against 100 shows
            // the new value alone.
            if (!same(was, incoming)) {
                ++changes;
                item->setText(figureText(was) + QStringLiteral(" \u2192 ") + now);
                item->setBackground(changed);
            }
            Grid_Preview->setItem(r, c + 2, item);
        }
    }
    Grid_Preview->resizeColumnsToContents();

    // One bad line blocks the whole import, and a file without rows has nothing to write.
    const bool ready = m_file.problems.isEmpty() && !m_file.rows.isEmpty();
    Cmd_Import->setEnabled(ready);
    // No text and no problems is the state before a file has been chosen. After a failed open the
    // text is null too, but the listed problem leads to the next message.
    if (m_text.isNull() && m_file.problems.isEmpty())
        lbl_Status->setText(QStringLiteral("Choose a CSV file with a header line naming the columns."));
    else if (!ready)
        lbl_Status->setText(QStringLiteral("Nothing can be imported until every line is right: %1 line(s) cannot be "
                                           "taken.")
                                .arg(m_file.problems.size()));
    else
        lbl_Status->setText(
            QStringLiteral("%1 year(s) will be written, %2 figure(s) change.").arg(m_file.rows.size()).arg(changes));
}

void Frm_Import_Cash_Flow::Cmd_Browse_Click()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import Cash Flow Data"), QString(),
                                                      QStringLiteral("CSV files (*.csv *.txt);;All files (*)"));
    // Cancelling the dialog gives an empty path, and the file shown before stays loaded.
    if (!path.isEmpty())
        loadFile(path);
}

void Frm_Import_Cash_Flow::Cmd_Import_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    // The same condition as in preview, tested again because this public slot can be called
    // without the button.
    if (!m_file.problems.isEmpty() || m_file.rows.isEmpty())
        return;
    // Each aboutToWrite is followed by one written, whether the write succeeds or fails; a retry
    // emits the pair again.
    emit aboutToWrite();
    m_ctx.g.Recalc_Needed = true;
    RowChanges::Recorder record(m_ctx.db.masterData(), {{RowScope::Kind::CashFlow, m_ctx.g.Current_BU_ID}});
    // The first attempt passes the versions that belong to the previewed figures. After the user
    // chooses to overwrite, the pointer is null and the retry passes none.
    const QMap<int, qint64> *seen = &m_versions;
    for (;;) {
        const auto e = CashFlowImport::write(m_ctx.db.masterData(), m_ctx.g.Current_BU_ID, m_file, seen);
        if (!e)
            break;
        emit written();
        // Only a conflict with another change leads to the question; any other error is shown and
        // ends the import with the dialog still open.
        if (!Conflict::changed(e)) {
            m_ctx.messages.error(*e, QStringLiteral(": "));
            return;
        }
        const Conflict::Choice choice = Conflict::ask(m_ctx.messages, QStringLiteral("cash flow data"));
        if (choice == Conflict::Choice::Reload) {
            // The preview shows what the file changes over the other user's figures.
            readStored();
            preview();
        }
        // Reload ends here too: the user sees the new comparison and has to press Import again,
        // which then passes the versions just read.
        if (choice != Conflict::Choice::Overwrite)
            return;
        seen = nullptr;
        emit aboutToWrite();
    }
    // Reached only after a successful write; the returns above leave without handing a change
    // record on.
    m_ctx.g.dataEvents.record(
        record.finish(QStringLiteral("Import Cash Flow Data of '%1'").arg(m_ctx.g.Current_BU_Name)));
    const qsizetype years = m_file.rows.size();
    emit written();
    // Open views follow the new figures.
    dataChanged(m_ctx, false);
    m_ctx.messages.inform(QStringLiteral("The figures of %1 year(s) have been imported.").arg(years),
                          QStringLiteral("Import Cash Flow Data"));
    close();
}

} // namespace tarvik
