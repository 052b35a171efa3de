/*
 * Runs the main window: its menus, one view at a time in the MDI area, the master data windows
 * beside it, and the answers to changed data. An analysis command sets g.Menu_State,
 * Prepare_Form_Data closes the view shown and recalculates if Recalc_Needed is set, and
 * Period_Selection goes on to the next view, which showChild places. Writers raise dataEvents, and
 * followData then refreshes or closes the view. Link checks and a one-second look for other
 * programs' commits lead into the same path. Form_Load opens the local file these steps work on,
 * relative to the current folder.
 */
#include "frm_Main.h"

#include "core/ShownText.h"

#include "Frm_Format_Options.h"
#include "Frm_Select_Business_Units.h"
#include "HelpWindow.h"
#include "Menu_Operations.h"
#include "Period_Selection.h"
#include "ServerLogin.h"
#include "RowChangeCommand.h"
#include "WinSeek.h"
#include "benchmarking/Frm_Benchmarking.h"
#include "engine/ValueAnalysis.h"
#include "frm_About.h"
#include "masterdata/Frm_CPI.h"
#include "masterdata/Frm_Currency.h"
#include "masterdata/Frm_History.h"
#include "masterdata/Frm_Import_Cash_Flow.h"
#include "masterdata/frm_Business_Units.h"
#include "masterdata/frm_Cash_Flow_Data.h"
#include "masterdata/frm_Investment_Data.h"
#include "reports/Print_Reports.h"
#include "reports/frm_Report.h"
#include "store/Connections.h"
#include "store/ServerConnection.h"
#include "store/SharedData.h"
#include "core/RecentFolders.h"
#include "store/BusinessUnitRows.h"
#include "store/Database.h"
#include "store/WorkingFolder.h"
#include "store/PeriodLimits.h"
#include "store/StateQueries.h"
#include "views/ChartView.h"
#include "widgets/GridExport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QShortcut>
#include <QSqlTableModel>
#include <QStatusBar>
#include <QTimer>

namespace tarvik {

namespace {

// The child area with the product's mark drawn large and faint behind the views.
class BackgroundArea : public QMdiArea
{
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QMdiArea::paintEvent(e);
        // A maximized view covers the whole area, so drawing the mark behind it would be wasted.
        if (!subWindowList().isEmpty() && activeSubWindow() && activeSubWindow()->isMaximized())
            return;
        // QMdiArea is a scroll area: what is seen is its viewport, so the painter has to be opened
        // on that.
        QPainter p(viewport());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect area = viewport()->rect();
        const int side = qMin(area.width(), area.height()) / 3;
        const QPixmap logo = QPixmap(QStringLiteral(":/tarvik/tarvik.png"))
                                 .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centred across and raised by a quarter of its side to leave room for the text. In an
        // area of 1200 by 750 the side is 250 and the mark starts at (474, 187); the text begins 8
        // pixels under it, at 445.
        const QPoint at(area.center().x() - side / 2, area.center().y() - side / 2 - side / 4);
        p.setOpacity(0.18);
        p.drawPixmap(at, logo);
        p.setOpacity(0.35);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 3.0);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x1f, 0x3a, 0x5f));
        const QRect text(area.left(), at.y() + side + 8, area.width(), QFontMetrics(f).height() * 2);
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Tarvik\nCash Value Added"));
    }
};

// The user's settings: ~/.config/Tarvik/Tarvik.conf.
QSettings userSettings()
{
    // QSettings cannot be copied. Returning the expression itself builds the object directly in
    // the caller's place; a named local returned here would not compile.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

frm_Main::frm_Main(Context &ctx, QWidget *parent)
    : QMainWindow(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("frm_Main"));
    // Code that has just the context reaches the calculations through this pointer. The destructor
    // takes it back, since m_calculations ends with this window.
    m_ctx.calculations = &m_calculations;
    setWindowTitle(QStringLiteral("Tarvik"));
    setWindowIcon(QIcon(QStringLiteral(":/tarvik/tarvik.png")));
    m_mdi = new BackgroundArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    m_mdi->setBackground(QApplication::palette().color(QPalette::ToolTipBase));
    setCentralWidget(m_mdi);
    // The folder question is held in a member that can be replaced. The two commands that use it
    // treat an empty function like a cancelled dialog.
    chooseFolder = [this](const QString &caption) {
        return QFileDialog::getExistingDirectory(this, caption, QDir::currentPath());
    };
    // First the menus: the recent folders, the undo captions and updateActions work on the actions
    // made here.
    buildMenus();
    fillRecentFolders();
    connect(&m_undo, &QUndoStack::indexChanged, this, &frm_Main::updateUndoActions);
    // Every change the windows record goes on the stack, already written.
    connect(&m_ctx.g.dataEvents, &DataEvents::changeRecorded, this,
            [this](const RowChange &change) { m_undo.push(new RowChangeCommand(m_ctx.db.masterData(), change)); });
    updateUndoActions();
    // The benchmarking window's two report outputs.
    Frm_Benchmarking::setReportFactory([](Context &c, BenchmarkOutput output) -> QWidget * {
        return openReport(c, output == BenchmarkOutput::ValueDrivers ? ReportKind::DriversBenchmark
                                                                      : ReportKind::ValueCreationBenchmark);
    });
    m_statusUnit = new QLabel(this);
    m_statusUnit->setObjectName(QStringLiteral("status_Unit"));
    m_statusPeriod = new QLabel(this);
    m_statusPeriod->setObjectName(QStringLiteral("status_Period"));
    m_statusFormat = new QLabel(this);
    m_statusFormat->setObjectName(QStringLiteral("status_Format"));
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->addPermanentWidget(m_statusUnit);
    statusBar()->addPermanentWidget(m_statusPeriod);
    statusBar()->addPermanentWidget(m_statusFormat);
    // A long message is cut where the window is narrow: the whole text shows on hovering.
    connect(statusBar(), &QStatusBar::messageChanged, statusBar(), &QWidget::setToolTip);
    // The three status labels must exist by now, as this call fills them.
    refreshTitleAndStatus();
    // Saves raise the notice one after another: one answer once the current event is done.
    connect(&m_ctx.g.dataEvents, &DataEvents::dataChanged, this, [this] {
        // m_followPending joins several notices into one timer. Three saves in one event give
        // three notices but a single followData, which clears the flag as it starts.
        if (m_followPending)
            return;
        m_followPending = true;
        QTimer::singleShot(0, this, &frm_Main::followData);
    });
    connect(&m_ctx.g.dataEvents, &DataEvents::stateChanged, this, &frm_Main::refreshTitleAndStatus);
    // The program's own writes are no outside change: the files as they are now are seen.
    connect(&m_ctx.g.dataEvents, &DataEvents::dataChanged, this, [this] {
        // Marks the present state as seen just when the watcher is on the connections in use.
        // After they were exchanged, checkOutsideChanges sets the watcher on the new ones instead.
        if (m_outside.watching(m_ctx.db.Main_Database, m_ctx.db.Data_Server))
            m_outside.seen();
    });
    connect(&m_outside, &OutsideChanges::serverChanged, this, [this] { outsideChange(); });
    m_outsideTimer.setInterval(1000);
    connect(&m_outsideTimer, &QTimer::timeout, this, &frm_Main::checkOutsideChanges);
    m_outsideTimer.start();
    // F1 anywhere in the program explains the window the user is in.
    auto *f1 = new QShortcut(QKeySequence::HelpContents, this);
    f1->setObjectName(QStringLiteral("F1"));
    // The default context would cover this window alone; the master data windows and dialogs are
    // windows of their own and need F1 too.
    f1->setContext(Qt::ApplicationShortcut);
    connect(f1, &QShortcut::activated, this, [this] {
        // Without a focused widget the active window is explained. Both may be missing, and
        // showHelpFor takes null as the main window.
        QWidget *focus = QApplication::focusWidget();
        showHelpFor(focus ? focus->window() : QApplication::activeWindow());
    });
    // Whether Export Chart is offered depends on the view in front, so the entries are set again
    // when that changes.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &frm_Main::updateActions);
    resize(1200, 800);
}

frm_Main::~frm_Main()
{
    // A look at a lost server ends within the connect timeout; its answer then finds no one.
    if (m_serverLook)
        m_serverLook->wait();
    // Children close before the state they point at goes away.
    m_mdi->closeAllSubWindows();
    // A child the user kept open goes with the MDI area after this destructor: its signals
    // must not reach a main window that is no longer whole.
    disconnect(m_mdi, nullptr, this, nullptr);
    // Taken back only while it is still this window's pointer: another owner may have put its own
    // calculations into the context since.
    if (m_ctx.calculations == &m_calculations)
        m_ctx.calculations = nullptr;
}

// Makes one menu entry. The name becomes the object name by which the action can be found, and a
// null slot gives an entry without a command.
QAction *frm_Main::addEntry(QMenu *menu, const char *name, const QString &caption, void (frm_Main::*slot)())
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    // Queued: a command runs from the event loop however it was triggered. An accessibility
    // action (AT-SPI DoAction) triggers inside its own call, and a window or modal dialog started
    // there does not take the mouse as one started by a click or a key does.
    if (slot)
        connect(a, &QAction::triggered, this, slot, Qt::QueuedConnection);
    return a;
}

// Adds a submenu to parent, or a menu to the menu bar when parent is null.
QMenu *frm_Main::addMenu(QMenu *parent, const char *name, const QString &caption)
{
    QMenu *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    // The menu's own entry carries the same name, so that it is found, and switched, as an action.
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
}

// Separators are named as well, so that one can be found again: the end of buildMenus looks for
// "Line2" in this way.
static void addSeparator(QMenu *menu, const char *name, bool visible = true)
{
    QAction *s = menu->addSeparator();
    s->setObjectName(QString::fromLatin1(name));
    s->setVisible(visible);
}

// Long but flat: one line per menu entry, in the order the menus show them.
void frm_Main::buildMenus()
{
    QMenu *file = addMenu(nullptr, "File", QStringLiteral("&File"));
    mnu_New_Working_Folder = addEntry(file, "mnu_New_Working_Folder", QStringLiteral("&New Working Folder..."),
                                      &frm_Main::mnu_New_Working_Folder_Click);
    mnu_Open_Working_Folder = addEntry(file, "mnu_Open_Working_Folder", QStringLiteral("&Open Working Folder..."),
                                       &frm_Main::mnu_Open_Working_Folder_Click);
    m_recentMenu = addMenu(file, "mnu_Recent_Folders", QStringLiteral("Recent &Folders"));
    mnu_Recent_Folders = m_recentMenu->menuAction();
    // The list is kept in the user's settings, which another running Tarvik may have changed, so
    // it is read again each time the menu opens.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &frm_Main::fillRecentFolders);
    addSeparator(file, "line_folders");
    mnu_database = addEntry(file, "mnu_database", QStringLiteral("&Database Connection..."), &frm_Main::mnu_database_Click);
    addSeparator(file, "line10", false);
    mnu_Print_Setup = addEntry(file, "mnu_Print_Setup", QStringLiteral("Print Set&up..."), &frm_Main::mnu_Print_Setup_Click);
    // Print Preview and the Reports menu's entries are part of the menu table but have no
    // command: they stay, hidden, so that the table governs what it names.
    mnu_Print_Preview = addEntry(file, "mnu_Print_Preview", QStringLiteral("Print Pre&view..."), nullptr);
    mnu_Print_Preview->setVisible(false);
    mnu_Print = addEntry(file, "mnu_Print", QStringLiteral("&Print..."), &frm_Main::mnu_Print_Click);
    mnu_Export = addEntry(file, "mnu_Export", QStringLiteral("&Export..."), &frm_Main::mnu_Export_Click);
    mnu_Export_Chart = addEntry(file, "mnu_Export_Chart", QStringLiteral("Export C&hart..."), &frm_Main::mnu_Export_Chart_Click);
    mnu_Export_Chart->setEnabled(false);
    addSeparator(file, "line01");
    mnu_exit = addEntry(file, "mnu_exit", QStringLiteral("E&xit"), &frm_Main::mnu_exit_Click);
    mnu_exit->setShortcut(QKeySequence::Quit);

    QMenu *edit = addMenu(nullptr, "mnu_Edit", QStringLiteral("&Edit"));
    mnu_Edit = edit->menuAction();
    mnu_Undo = addEntry(edit, "mnu_Undo", QStringLiteral("&Undo"), &frm_Main::mnu_Undo_Click);
    mnu_Undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnu_Redo = addEntry(edit, "mnu_Redo", QStringLiteral("&Redo"), &frm_Main::mnu_Redo_Click);
    mnu_Redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

    QMenu *dataMenu = addMenu(nullptr, "mnu_Data", QStringLiteral("&Data"));
    mnu_Data = dataMenu->menuAction();
    QMenu *units = addMenu(dataMenu, "mnu_Business_Units", QStringLiteral("&Business Units"));
    mnu_Business_Units = units->menuAction();
    mnu_Select_Business_Units = addEntry(units, "mnu_Select_Business_Units", QStringLiteral("&Select..."),
                                         &frm_Main::mnu_Select_Business_Units_Click);
    mnu_Edit_Business_Units = addEntry(units, "mnu_Edit_Business_Units", QStringLiteral("&Edit / Add..."),
                                       &frm_Main::mnu_Edit_Business_Units_Click);
    addSeparator(dataMenu, "line0");
    mnu_Investment_Data = addEntry(dataMenu, "mnu_Investment_Data", QStringLiteral("&Investment Data"),
                                   &frm_Main::mnu_Investment_Data_Click);
    mnu_Cash_Flow_Data = addEntry(dataMenu, "mnu_Cash_Flow_Data", QStringLiteral("&Cash Flow Data"),
                                  &frm_Main::mnu_Cash_Flow_Data_Click);
    mnu_Import_Cash_Flow = addEntry(dataMenu, "mnu_Import_Cash_Flow", QStringLiteral("I&mport Cash Flow Data..."),
                                    &frm_Main::mnu_Import_Cash_Flow_Click);
    mnu_History = addEntry(dataMenu, "mnu_History", QStringLiteral("&History..."), &frm_Main::mnu_History_Click);

    QMenu *analysis = addMenu(nullptr, "mnu_Analysis", QStringLiteral("&Analysis"));
    mnu_Analysis = analysis->menuAction();
    QMenu *cashFlow = addMenu(analysis, "mnu_Cash_Flow_Analysis", QStringLiteral("Cash &Flow Analysis"));
    mnu_Cash_Flow_Analysis = cashFlow->menuAction();
    mnu_Cash_Flow = addEntry(cashFlow, "mnu_Cash_Flow", QStringLiteral("Cash Flow &Report"), &frm_Main::mnu_Cash_Flow_Click);
    mnu_OCF_OCFD = addEntry(cashFlow, "mnu_OCF_OCFD", QStringLiteral("&OCF/OCFD"), &frm_Main::mnu_OCF_OCFD_Click);
    mnu_NPV_Development = addEntry(cashFlow, "mnu_NPV_Development", QStringLiteral("&NPV Development"),
                                   &frm_Main::mnu_NPV_Development_Click);
    QMenu *sil = addMenu(analysis, "mnu_SIL_Analysis", QStringLiteral("Strategic &Investment Analysis"));
    mnu_SIL_Analysis = sil->menuAction();
    mnu_SIL = addEntry(sil, "mnu_SIL", QStringLiteral("Strategic Investment &Ledger"), &frm_Main::mnu_SIL_Click);
    mnu_Categorized_OCFD = addEntry(sil, "mnu_Categorized_OCFD", QStringLiteral("&Categorized OCFD"),
                                    &frm_Main::mnu_Categorized_OCFD_Click);
    mnu_SI = addEntry(sil, "mnu_SI", QStringLiteral("S&trategic Investments"), &frm_Main::mnu_SI_Click);
    QMenu *value = addMenu(analysis, "mnu_Value", QStringLiteral("&Value Driver Analysis"));
    mnu_Value = value->menuAction();
    mnu_CVA_Value_Drivers = addEntry(value, "mnu_CVA_Value_Drivers", QStringLiteral("CVA Value &Drivers"),
                                     &frm_Main::mnu_CVA_Value_Drivers_Click);
    mnu_Margins = addEntry(value, "mnu_Margins", QStringLiteral("&Margins"), &frm_Main::mnu_Margins_Click);
    mnu_Real_Sales = addEntry(value, "mnu_Real_Sales", QStringLiteral("&Real Sales"), &frm_Main::mnu_Real_Sales_Click);
    mnu_Value_Creation = addEntry(analysis, "mnu_Value_Creation", QStringLiteral("Value &Creation"),
                                  &frm_Main::mnu_Value_Creation_Click);
    mnu_Value_Simulation = addEntry(analysis, "mnu_Value_Simulation", QStringLiteral("Value &Simulation"),
                                    &frm_Main::mnu_Value_Simulation_Click);
    addSeparator(analysis, "line13");
    mnu_Benchmarking = addEntry(analysis, "mnu_Benchmarking", QStringLiteral("&Benchmarking"),
                                &frm_Main::mnu_Benchmarking_Click);

    QMenu *options = addMenu(nullptr, "mnu_Options", QStringLiteral("&Options"));
    mnu_Options = options->menuAction();
    mnu_Format_Options = addEntry(options, "mnu_Format_Options", QStringLiteral("&Number Format"),
                                  &frm_Main::mnu_Format_Options_Click);
    addSeparator(options, "line1");
    mnu_Select_Period = addEntry(options, "mnu_Select_Period", QStringLiteral("&Select Period"),
                                 &frm_Main::mnu_Select_Period_Click);

    QMenu *reports = addMenu(nullptr, "mnu_Reports", QStringLiteral("&Reports"));
    mnu_Reports = reports->menuAction();
    addEntry(reports, "mnu_Monthly_Reports", QStringLiteral("&Monthly Reports"), nullptr);
    addEntry(reports, "mnu_quarterly_Reports", QStringLiteral("&Quarterly Reports"), nullptr);
    addEntry(reports, "mnu_Annual_Reports", QStringLiteral("&Annual Reports"), nullptr);
    mnu_Reports->setVisible(false);

    QMenu *global = addMenu(nullptr, "mnu_Maintenance", QStringLiteral("&Global Data"));
    mnu_Maintenance = global->menuAction();
    mnu_CPI = addEntry(global, "mnu_CPI", QStringLiteral("&CPI"), &frm_Main::mnu_CPI_Click);
    addSeparator(global, "Line41");
    mnu_Currency = addEntry(global, "mnu_Currency", QStringLiteral("C&urrency"), &frm_Main::mnu_Currency_Click);

    QMenu *help = addMenu(nullptr, "mnu_Help", QStringLiteral("&Help"));
    mnu_Help = help->menuAction();
    mnu_Tarvik_Help = addEntry(help, "mnu_Tarvik_Help", QStringLiteral("Tarvik &Help..."), &frm_Main::mnu_Tarvik_Help_Click);
    addSeparator(help, "Line2");
    mnu_support = addEntry(help, "mnu_support", QStringLiteral("&Support / Feedback"), &frm_Main::mnu_support_Click);
    mnu_Powerpoint = addEntry(help, "mnu_Powerpoint", QStringLiteral("Tarvik &PowerPoint Presentation"),
                              &frm_Main::mnu_Powerpoint_Click);
    mnu_General_Information = addEntry(help, "mnu_General_Information", QStringLiteral("Tarvik &General Information"),
                                       &frm_Main::mnu_General_Information_Click);
    // An address the build did not set is no entry at all.
    const Addresses &a = addresses();
    mnu_support->setVisible(!a.support.isEmpty());
    mnu_Powerpoint->setVisible(!a.presentation.isEmpty());
    mnu_General_Information->setVisible(!a.information.isEmpty());
    // Line2 parts the help entry from the three address entries. With all three hidden it would
    // stand directly beside Line5, so it is hidden with them.
    if (a.support.isEmpty() && a.presentation.isEmpty() && a.information.isEmpty())
        for (QAction *line : help->actions())
            if (line->objectName() == QLatin1String("Line2"))
                line->setVisible(false);
    addSeparator(help, "Line5");
    mnu_about = addEntry(help, "mnu_about", QStringLiteral("&About Tarvik..."), &frm_Main::mnu_about_Click);
}

// Opens the local file of the current folder and sets the state a session begins with.
// LocalFileName is taken relative to that folder, so QDir::setCurrent has to come first. It can be
// called again: openWorkingFolder uses it for the new folder and, if that fails, for the return to
// the old one. False means that the local file could not be opened; the message has then been
// shown.
bool frm_Main::Form_Load()
{
    Global_Variables &g = m_ctx.g;
    g.DB_Path = LocalFileName;
    if (m_ctx.db.Main_Database.isValid())
        Database::close(m_ctx.db.Main_Database);
    if (auto e = Database::open(g.DB_Path, m_ctx.db.Main_Database)) {
        // The engine's text first, then which file and what to do about it.
        const QString folder = QDir::toNativeSeparators(QDir::currentPath());
        const QString file = QDir::toNativeSeparators(QFileInfo(g.DB_Path).absoluteFilePath());
        // A missing file and an unreadable one need different advice: the first usually means the
        // wrong folder, the second a file to be replaced.
        const QString advice =
            e->number == ErrorNumber::FileNotFound
                ? QStringLiteral("The folder %1 holds no Tarvik files.\nStart Tarvik in its own folder with: "
                                 "tarvik --user-folder (as the menu entry does), or in a working folder with: "
                                 "tarvik FOLDER.\nOnce Tarvik runs, File > New Working Folder... makes another.")
                      .arg(folder)
                : QStringLiteral("The file %1 cannot be read as a Tarvik database.\nReplace it with a copy that works, "
                                 "or start Tarvik in another working folder with: tarvik --user-folder, or "
                                 "tarvik FOLDER.")
                      .arg(file);
        m_ctx.messages.error(e->number, QStringLiteral(" "), e->description + QStringLiteral("\n\n") + advice);
        return false;
    }
    // Master data on a server: connected beside the local file; a server that cannot be
    // reached shows in the link check, which offers the connection dialog.
    ServerLogin::connect(m_ctx, this);
    // Other programs' commits count from here.
    m_outside.watch(m_ctx.db.Main_Database, m_ctx.db.Data_Server);
    g.Quantity_Divisor = 1;
    // Nothing has been calculated from this file yet, so the first view must start a run. With
    // NoUnit the menu table is then filled for the state before a unit is chosen.
    g.Recalc_Needed = true;
    g.Decimals = 0;
    g.Menu_State = MenuState::NoUnit;
    Update_Menus();
    // The unit last chosen in this folder, when it is still there, as if chosen again.
    int last = 0;
    QList<BusinessUnitRow> units;
    // Both reads return an error on failure, so the "!" means success. When one fails, or the
    // stored id is not among the units, no unit is chosen and the start goes on without a message:
    // with last at 7 and units 1 to 3, the loop finds nothing.
    if (!lastUnit(m_ctx.db.Main_Database, last) && last > 0 && !BusinessUnitRows::all(m_ctx.db.Main_Database, units))
        for (const BusinessUnitRow &u : units)
            if (u.id == last && !u.name.isEmpty())
                Frm_Select_Business_Units::chooseUnit(m_ctx, u);
    return true;
}

bool frm_Main::event(QEvent *e)
{
    // Coming back to the window is the likely moment for files to have moved or other programs to
    // have written, so both are looked at here without waiting for the timer.
    if (e->type() == QEvent::WindowActivate) {
        scheduleLinkCheck();
        checkOutsideChanges();
    }
    return QMainWindow::event(e);
}

void frm_Main::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // The first display checks the links even where no window manager activates windows.
    if (!m_shown) {
        m_shown = true;
        scheduleLinkCheck();
    }
}

// Asks for one run of Open_Database from the event loop. It does nothing while a check is waiting
// or running, because the check's own message box activates this window again when it closes. It
// also does nothing while the connection dialog is open, where the user is already choosing the
// data.
void frm_Main::scheduleLinkCheck()
{
    // Activations come in bursts (a message box closing, a dialog going away): one check.
    if (m_checkPending || m_checking || (m_winSeek && m_winSeek->isVisible()))
        return;
    m_checkPending = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPending = false;
        // Tested again because the dialog may have been opened between the request and this call.
        if (!(m_winSeek && m_winSeek->isVisible()))
            Open_Database();
    });
}

// Checks that the linked master data can be reached and gives true when they can. A local file
// linked to a server is checked through the server connection, any other through its linked
// tables. On failure the user is told and the connection dialog opens, except for a server lost
// during the session, which followServer looks after.
bool frm_Main::Open_Database()
{
    Global_Variables &g = m_ctx.g;
    g.DB_Path = LocalFileName;
    // Keeps the message boxes below from starting another check or a look for outside changes.
    // Each return has to clear it, or both would stay switched off.
    m_checking = true;
    ServerConnection::Settings server;
    SharedData::serverLink(m_ctx.db.Main_Database, server);
    if (!server.isEmpty()) {
        // The server is reached through the program's connection: made when there is none
        // yet, opened again in place by the first statement when it was lost. A server that
        // went away under the running program is told in the status bar and followed until
        // it answers again, without a dialog at each activation.
        std::optional<Error> reached;
        // Three cases: no connection yet, so one is made and its error kept in reached; a
        // connection that no longer answers, which is followed without a dialog; and one that
        // answers, which leaves reached empty and gives true.
        if (!m_ctx.db.Data_Server.isValid()) {
            reached = ServerLogin::connect(m_ctx, this);
        } else if (!ServerConnection::answers(m_ctx.db.Data_Server)) {
            followServer();
            m_checking = false;
            return false;
        }
        if (reached) {
            m_ctx.messages.inform(QStringLiteral("Can't find the database. Make sure that the database Tarvik_97.mdb "
                                                 "is located in the same directory as you installed the application "
                                                 "and that the connection to Tarvik_data.mdb is updated.") +
                                      QStringLiteral("\n\nThe server database %1 cannot be reached (%2). Choose the "
                                                     "data in File > Database Connection..., which opens now.")
                                          .arg(SharedData::describe(server), reached->description),
                                  QStringLiteral("Data not found"));
            mnu_database_Click();
        }
        m_checking = false;
        return !reached;
    }
    const auto failure = probeLinkedTables(g.DB_Path);
    const bool ok = !failure;
    if (!ok) {
        // Which file, and what to do: the dialog that re-points the links opens next.
        QStringList files;
        linkedDataFiles(m_ctx.db.Main_Database, files);
        for (QString &file : files)
            file = QDir::toNativeSeparators(file);
        const QString which =
            files.isEmpty() ? QString()
                            : QStringLiteral("\n\nThe data file %1 is missing or cannot be read (%2). Choose the data "
                                             "file in File > Database Connection..., which opens now.")
                                  .arg(files.join(QStringLiteral(", ")), failure->description);
        m_ctx.messages.inform(QStringLiteral("Can't find the database. Make sure that the database Tarvik_97.mdb is "
                                             "located in the same directory as you installed the application and that "
                                             "the connection to Tarvik_data.mdb is updated.") +
                                  which,
                              QStringLiteral("Data not found"));
        mnu_database_Click();
    }
    m_checking = false;
    return ok;
}

// Looks for commits of other programs and answers them; true means that one was found. The timer,
// the activation of the window, Prepare_Form_Data and printing call it. While a link check or a
// modal dialog is open it does nothing, and a later beat catches up.
bool frm_Main::checkOutsideChanges()
{
    Connections &db = m_ctx.db;
    // Not in the middle of something: a run's message box, a check of the links.
    if (m_checking || QApplication::activeModalWidget() || !db.Main_Database.isValid() || !db.Main_Database.isOpen())
        return false;
    followServer();
    // The connections were exchanged since the last look, by a new link for example. Watching
    // starts afresh on the new ones, and their present state counts as the starting point, not as
    // a change.
    if (!m_outside.watching(db.Main_Database, db.Data_Server)) {
        m_outside.watch(db.Main_Database, db.Data_Server);
        return false;
    }
    if (!m_outside.poll())
        return false;
    outsideChange();
    return true;
}

// Called on each beat while no check is running, it keeps track of a server that has gone away.
// The first call after the loss shows the message and sets m_serverLost; later ones just start
// another look. The look runs in a thread and reports to serverLooked, which ends the state when
// the server is back.
void frm_Main::followServer()
{
    const QSqlDatabase &server = m_ctx.db.Data_Server;
    if (!server.isValid() || !ServerConnection::lost(server.driver())) {
        m_serverLost = false;
        return;
    }
    if (!m_serverLost) {
        // The flag makes the message appear once for each loss, not once a second.
        m_serverLost = true;
        const auto e = ServerConnection::lostError(QSqlError(), server.driver());
        statusBar()->showMessage(e->description + QStringLiteral(" Tarvik connects again as soon as it answers."));
    }
    if (m_serverLook)
        return; // one look at a time
    // probe gives a function that can run in another thread, or nothing when no look can be made
    // now; the next beat then asks again.
    const auto look = ServerConnection::probe(server);
    if (!look)
        return;
    // The look waits for the server (up to the connect timeout) away from the windows.
    QPointer<frm_Main> self(this);
    m_serverLook = QThread::create([look, self] {
        const std::optional<QString> why = look();
        // The thread touches no window: its answer is queued to the main window's thread. The
        // destructor waits for the thread, and a queued call whose receiver is gone is dropped.
        QMetaObject::invokeMethod(
            self, [self, why] {
                if (self)
                    self->serverLooked(why);
            },
            Qt::QueuedConnection);
    });
    m_serverLook->setParent(this);
    // The thread object is deleted in the main thread after it has finished.
    connect(m_serverLook, &QThread::finished, m_serverLook, &QObject::deleteLater);
    m_serverLook->start();
}

// Takes the answer of one look. A value in why is the reason the server did not answer; no value
// means that it did. m_serverLost may already be clear if the connection was exchanged while the
// thread was waiting, and then there is nothing left to recover.
void frm_Main::serverLooked(const std::optional<QString> &why)
{
    if (why || !m_serverLost)
        return; // looked at again on the next beat
    // Leaving here keeps m_serverLost set, so the next beat starts another look.
    if (ServerConnection::recovered(m_ctx.db.Data_Server))
        return;
    m_serverLost = false;
    // What others changed meanwhile sent no notice: the results and the views follow the
    // server's data as they are now.
    m_ctx.g.Recalc_Needed = true;
    m_ctx.g.dataEvents.raise();
    // The notice above has queued followData. This message is queued after it, so that the view's
    // own note does not replace it; it stays for 15 seconds.
    QTimer::singleShot(0, this, [this] {
        statusBar()->showMessage(QStringLiteral("The shared data server answers again."), 15000);
    });
}

// Gives the titles of the visible windows with unsaved input, each title once. Both lists are
// needed: the units and currency windows are top-level windows, while the investment and cash flow
// windows lie inside the MDI area.
QStringList frm_Main::windowsWithUnsavedChanges() const
{
    QStringList titles;
    for (QWidget *w : QApplication::topLevelWidgets() + m_mdi->findChildren<QWidget *>()) {
        bool unsaved = false;
        if (auto *units = qobject_cast<frm_Business_Units *>(w))
            unsaved = units->hasUnsavedChanges();
        else if (auto *currency = qobject_cast<Frm_Currency *>(w))
            unsaved = currency->hasUnsavedChanges();
        else if (auto *investments = qobject_cast<frm_Investment_Data *>(w))
            unsaved = investments->hasUnsavedChanges();
        else if (auto *figures = qobject_cast<frm_Cash_Flow_Data *>(w))
            unsaved = figures->Data1 && figures->Data1->isDirty();
        if (unsaved && w->isVisible() && !titles.contains(w->windowTitle()))
            titles << w->windowTitle();
    }
    return titles;
}

// Answers a change made elsewhere: results count as outdated, the view follows through the data
// notice, and the status bar tells the user. Windows with unsaved input are named, since they keep
// what was typed.
void frm_Main::outsideChange()
{
    m_ctx.g.Recalc_Needed = true;
    const QStringList unsaved = windowsWithUnsavedChanges();
    QString note = QStringLiteral("The shared data were changed by another user or program.");
    // The verb follows the number of titles: one window "keeps", two joined by a comma "keep".
    if (!unsaved.isEmpty())
        note += QStringLiteral(" %1 %2 your unsaved changes; Save checks them against the other user's.")
                    .arg(unsaved.join(QStringLiteral(", ")),
                         unsaved.size() == 1 ? QStringLiteral("keeps") : QStringLiteral("keep"));
    m_ctx.g.dataEvents.raise();
    // After the views' own note (the answer to the notice runs first).
    QTimer::singleShot(0, this, [this, note] {
        // followData may have just written that the view was recalculated or closed. Its text is
        // put behind the note instead of being overwritten.
        const QString views = statusBar()->currentMessage();
        statusBar()->showMessage(views.isEmpty() ? note : note + QStringLiteral(" ") + views, 15000);
    });
}

// Prepares the change to another view and is called with g.Menu_State already set to it. False
// means that the open window refused to close or the calculation failed, and the caller must not
// open the view. Without Recalc_Needed the results at hand are used again.
bool frm_Main::Prepare_Form_Data()
{
    // What another program wrote meanwhile is part of what the view shows.
    checkOutsideChanges();
    if (!closeActiveChild())
        return false;
    bool ok = true;
    if (m_ctx.g.Recalc_Needed)
        ok = m_calculations.Calculate_All();
    Update_Menus();
    return ok;
}

// Gives the widget of the view in front, or null when there is none. Qt reports no active
// subwindow while a window outside the MDI area is active, a dialog for example, so the last one
// in the list stands in.
QWidget *frm_Main::activeChild() const
{
    QMdiSubWindow *sub = m_mdi->activeSubWindow();
    if (!sub && !m_mdi->subWindowList().isEmpty())
        sub = m_mdi->subWindowList().constLast();
    return sub ? sub->widget() : nullptr;
}

// Closes the window that activeChild would name. True also when there was nothing to close; false
// when the window stays open, and the command that asked must then stop.
bool frm_Main::closeActiveChild()
{
    if (QMdiSubWindow *sub = m_mdi->activeSubWindow())
        return sub->close();
    if (!m_mdi->subWindowList().isEmpty())
        return m_mdi->subWindowList().constLast()->close();
    return true;
}

// Closes the windows in which data are typed: investments and cash flow in the MDI area, units,
// currency and CPI beside it. The first refusal ends the loop with false, while windows closed
// before it stay closed. Callers use it before they exchange or rewrite the rows these windows
// show.
bool frm_Main::closeDataWindows()
{
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if ((qobject_cast<frm_Investment_Data *>(sub->widget()) || qobject_cast<frm_Cash_Flow_Data *>(sub->widget())) &&
            !sub->close())
            return false;
    for (QWidget *w : {m_businessUnits.data(), m_currency.data(), m_cpi.data()})
        if (w && !w->close())
            return false;
    return true;
}

void frm_Main::closeEvent(QCloseEvent *e)
{
    // The data windows may refuse, so they are asked first; an ignored event keeps the program
    // open with its views still in place.
    if (!closeDataWindows()) {
        e->ignore();
        return;
    }
    m_mdi->closeAllSubWindows();
    QMainWindow::closeEvent(e);
}

void frm_Main::refreshTitleAndStatus()
{
    const Global_Variables &g = m_ctx.g;
    // All three must hold: a Current_BU_ID may remain after the state went back to NoUnit, as it
    // does in followReplay.
    const bool unit = g.Current_BU_ID > 0 && g.Menu_State != MenuState::NoUnit && !g.Current_BU_Name.isEmpty();
    const QString currency = g.Currency_Abbreviation.toString();
    // The working folder last: which set of files the windows show.
    const QString folder = native(QDir::currentPath());
    setWindowTitle(unit ? QStringLiteral("Tarvik - %1 (%2) - %3").arg(shownName(g.Current_BU_Name), currency, folder)
                        : QStringLiteral("Tarvik - %1").arg(folder));
    m_statusUnit->setText(unit ? QStringLiteral("Unit: %1  Currency: %2").arg(shownName(g.Current_BU_Name), currency)
                               : QStringLiteral("No business unit chosen"));
    const int from = int(g.Period_From.toDouble());
    // A start year of 1995 and an end of 2004 give "Period: 1995-2004". A start of 0, or an end
    // before the start, counts as not chosen.
    m_statusPeriod->setText(from > 0 && g.Period_To >= from ? QStringLiteral("Period: %1-%2").arg(from).arg(g.Period_To)
                                                            : QStringLiteral("Period: not chosen"));
    const QString suffix = g.Quantity_Suffix.toString().trimmed();
    // With one decimal, the suffix M and the currency USD the text is "Format: 1 decimal, in
    // MUSD"; with no decimals and no suffix it is "Format: 0 decimals".
    m_statusFormat->setText(QStringLiteral("Format: %1 %2%3")
                                .arg(g.Decimals)
                                .arg(g.Decimals == 1 ? QStringLiteral("decimal") : QStringLiteral("decimals"))
                                .arg(suffix.isEmpty() ? QString() : QStringLiteral(", in ") + suffix + currency));
}

// The note has no time limit: it stays until another message, because it explains why a view has
// disappeared.
void frm_Main::closeChildWithNote(QMdiSubWindow *sub, const QString &note)
{
    sub->close();
    statusBar()->showMessage(note);
}

// Brings the view in front into line with changed data. It goes through the reasons for which the
// view can no longer be shown, each of which closes it with a note, and refreshes it when none
// applies. The order matters: the unit must be there before a calculation, and the period is
// checked after it.
void frm_Main::followData()
{
    m_followPending = false;
    refreshTitleAndStatus();
    QMdiSubWindow *sub = m_mdi->activeSubWindow();
    if (!sub && !m_mdi->subWindowList().isEmpty())
        sub = m_mdi->subWindowList().constLast();
    QWidget *view = sub ? sub->widget() : nullptr;
    // The data windows are where the change was typed; they keep what they show.
    if (!view || qobject_cast<frm_Investment_Data *>(view) || qobject_cast<frm_Cash_Flow_Data *>(view))
        return;
    const QString title = view->windowTitle();
    // A view takes part by having refresh() as a slot or invokable method; the lookup is by name,
    // without a common base class. An ordinary member function would not be found, and the view
    // would be closed with the note below.
    if (view->metaObject()->indexOfMethod("refresh()") < 0) {
        closeChildWithNote(
            sub, QStringLiteral("%1 was closed: it belongs to a benchmark run, and its data changed.").arg(title));
        return;
    }
    Global_Variables &g = m_ctx.g;
    if (g.Menu_State == MenuState::NoUnit || g.Menu_State == MenuState::NoOutlays) {
        closeChildWithNote(
            sub, g.Menu_State == MenuState::NoUnit
                     ? QStringLiteral("%1 was closed: no business unit is chosen.").arg(title)
                     : QStringLiteral("%1 was closed: %2 has no investment outlays.").arg(title, shownName(g.Current_BU_Name)));
        return;
    }
    if (g.Recalc_Needed && !m_calculations.Calculate_All()) {
        // The run has shown its error report; figures of other data must not stay on screen.
        closeChildWithNote(sub, QStringLiteral("%1 was closed: the calculation failed.").arg(title));
        return;
    }
    // The code that showChild stored with the view. g.Menu_State cannot serve here, as it may have
    // moved on since the view was opened.
    const auto code = MenuState(view->property("tarvikMenuState").toInt());
    if (usesPeriod(code)) {
        // The changed data may cover other years. A period from 1995 to 2004 no longer fits when
        // the data now end in 2002, and the view is closed instead of being shown with gaps.
        PeriodLimitsResult limits = PeriodLimitsResult::Ok;
        const auto failure = Find_Period_Limits(m_ctx.db.Main_Database, g, limits);
        if (failure || limits != PeriodLimitsResult::Ok || !periodWithinLimits(g)) {
            closeChildWithNote(sub, QStringLiteral("%1 was closed: the analysis period %2-%3 is no longer within "
                                                   "the years the data cover.")
                                        .arg(title)
                                        .arg(int(g.Period_From.toDouble()))
                                        .arg(g.Period_To));
            return;
        }
        // These two views also use the business ratio data, which are filled apart from the
        // general run and must be renewed before the refresh.
        if ((code == MenuState::ValueDrivers || code == MenuState::ValueCreation) &&
            !refillBusinessRatio(m_calculations)) {
            closeChildWithNote(sub, QStringLiteral("%1 was closed: the calculation failed.").arg(title));
            return;
        }
    }
    QMetaObject::invokeMethod(view, "refresh");
    statusBar()->showMessage(QStringLiteral("%1 was recalculated: its data changed.").arg(title), 5000);
}

// To be called after g.Menu_State has changed: it works out the menu table from g and then carries
// it over to the actions and the captions.
void frm_Main::Update_Menus()
{
    Fill_Menu_Table(m_ctx.g);
    updateActions();
    refreshTitleAndStatus();
}

// Copies the menu table to the actions without filling it again, so it can also run when just
// another view comes to the front. A new entry that the table governs needs its line here; Undo
// and Redo follow the undo stack in updateUndoActions.
void frm_Main::updateActions()
{
    const MenuTable &table = m_ctx.g.Menu_Table;
    const auto on = [&table](MenuEntry entry) { return table.isOn(entry); };
    // The import writes what the cash flow data window edits: offered when that window is.
    const bool cashFlowDataOffered = on(MenuEntry::Cash_Flow_Data);
    const bool chartShown = qobject_cast<ChartView *>(activeChild()) != nullptr;

    mnu_database->setEnabled(on(MenuEntry::Database));
    mnu_Print_Preview->setEnabled(on(MenuEntry::Print_Preview));
    mnu_Print_Setup->setEnabled(on(MenuEntry::Print_Setup));
    mnu_Print->setEnabled(on(MenuEntry::Print));
    mnu_exit->setEnabled(on(MenuEntry::Exit));
    mnu_Export_Chart->setEnabled(chartShown);
    mnu_Data->setEnabled(on(MenuEntry::Data));
    mnu_Business_Units->setEnabled(on(MenuEntry::Business_Units));
    mnu_Select_Business_Units->setEnabled(on(MenuEntry::Select_Business_Units));
    mnu_Edit_Business_Units->setEnabled(on(MenuEntry::Edit_Business_Units));
    mnu_Investment_Data->setEnabled(on(MenuEntry::Investment_Data));
    mnu_Cash_Flow_Data->setEnabled(cashFlowDataOffered);
    mnu_Import_Cash_Flow->setEnabled(cashFlowDataOffered);
    // The history of the chosen unit: offered when its investment data are.
    mnu_History->setEnabled(on(MenuEntry::Investment_Data));
    mnu_Analysis->setEnabled(on(MenuEntry::Analysis));
    mnu_Cash_Flow_Analysis->setEnabled(on(MenuEntry::Cash_Flow_Analysis));
    mnu_Cash_Flow->setEnabled(on(MenuEntry::Cash_Flow));
    mnu_OCF_OCFD->setEnabled(on(MenuEntry::OCF_OCFD));
    mnu_NPV_Development->setEnabled(on(MenuEntry::NPV_Development));
    mnu_SIL_Analysis->setEnabled(on(MenuEntry::SIL_Analysis));
    mnu_Categorized_OCFD->setEnabled(on(MenuEntry::Categorized_OCFD));
    mnu_SI->setEnabled(on(MenuEntry::SI));
    mnu_Value->setEnabled(on(MenuEntry::Value));
    mnu_CVA_Value_Drivers->setEnabled(on(MenuEntry::CVA_Value_Drivers));
    mnu_Margins->setEnabled(on(MenuEntry::Margins));
    mnu_Real_Sales->setEnabled(on(MenuEntry::Real_Sales));
    mnu_Value_Creation->setEnabled(on(MenuEntry::Value_Creation));
    mnu_Value_Simulation->setEnabled(on(MenuEntry::Value_Simulation));
    mnu_Benchmarking->setEnabled(on(MenuEntry::Benchmarking));
    mnu_Options->setEnabled(on(MenuEntry::Options));
    mnu_Format_Options->setEnabled(on(MenuEntry::Format_Options));
    mnu_Select_Period->setEnabled(on(MenuEntry::Select_Period));
    mnu_Reports->setEnabled(on(MenuEntry::Reports));
    mnu_Maintenance->setEnabled(on(MenuEntry::Maintenance));
    mnu_CPI->setEnabled(on(MenuEntry::CPI));
    mnu_Currency->setEnabled(on(MenuEntry::Currency));
    mnu_Help->setEnabled(on(MenuEntry::Help));
    mnu_Tarvik_Help->setEnabled(on(MenuEntry::Tarvik_Help));
    mnu_support->setEnabled(on(MenuEntry::Support));
    mnu_Powerpoint->setEnabled(on(MenuEntry::Powerpoint));
    mnu_General_Information->setEnabled(on(MenuEntry::General_Information));
    mnu_about->setEnabled(on(MenuEntry::About));
}

void frm_Main::mnu_Export_Chart_Click()
{
    if (auto *view = qobject_cast<ChartView *>(activeChild()))
        view->exportChart();
}

// Lets Menu_Operations look at the chosen unit's investments and then shows the outcome. Unlike
// Update_Menus it does not fill the table here.
void frm_Main::Check_Investments()
{
    Menu_Operations::Check_Investments(m_ctx);
    updateActions();
    refreshTitleAndStatus();
}

QWidget *frm_Main::mainWindow()
{
    return this;
}

// The view that was in front when Number Format or Select Period was chosen, or null. It has to be
// remembered because the dialog becomes the active window.
QWidget *frm_Main::pendingForm() const
{
    return m_pendingForm;
}

void frm_Main::forgetPendingForm()
{
    m_pendingForm = nullptr;
}

void frm_Main::Open_Analysis_Form()
{
    Period_Selection::Open_Analysis_Form(m_ctx, *this);
}

// Puts a view into the MDI area, maximized, and takes it over from the caller in every case: an
// object that is not a widget is left alone, a widget is either shown or deleted.
void frm_Main::showChild(QObject *window)
{
    auto *w = qobject_cast<QWidget *>(window);
    if (!w)
        return;
    // Only one view at a time; a window that keeps its unsaved changes stays instead.
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->widget() != w && !sub->close()) {
            // An open window refused to close. The new view has no owner yet, so it is deleted
            // here; deleteLater leaves the caller's pointer valid until the event is over.
            w->deleteLater();
            return;
        }
    // Set now, while g.Menu_State still belongs to this view; followData reads it later.
    w->setProperty("tarvikMenuState", int(m_ctx.g.Menu_State));
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = m_mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    w->show();
}

// Shows the one window kept in slot, making it when there is none, so a command chosen twice
// brings the same window to the front. A window passed as made is used in place of calling make.
// The slot empties itself when the window is deleted, because it is a QPointer.
void frm_Main::showTopLevel(QPointer<QWidget> &slot, QWidget *(*make)(Context &), QWidget *made)
{
    // A window closed in this same event is deleted soon (closing took its delete-on-close
    // mark, which every window here gets): a new one takes its place.
    if (slot && slot->isHidden() && !slot->testAttribute(Qt::WA_DeleteOnClose))
        slot = nullptr;
    if (!slot) {
        slot = made ? made : make(m_ctx);
        // Owned by the main window, still a window of its own.
        slot->setParent(this, slot->windowFlags() | Qt::Window);
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    // setParent hides a widget, so show has to come after it; for a window already open it changes
    // nothing.
    slot->show();
    slot->raise();
    slot->activateWindow();
}

// Builds the submenu anew from the settings. The second folder /data/R&D becomes "&2 /data/R&&D":
// the 2 is the key, and the doubled sign appears as one.
void frm_Main::fillRecentFolders()
{
    m_recentMenu->clear();
    const QStringList folders = RecentFolders::list(userSettings());
    int n = 0;
    for (const QString &folder : folders) {
        ++n;
        // The number is the entry's key; an "&" of the path is shown as it is.
        QString shown = native(folder);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(n).arg(shown));
        a->setObjectName(QStringLiteral("mnu_Recent_Folder_%1").arg(n));
        a->setData(folder);
        // The folder is captured by value, because opening it fills this menu again and so deletes
        // the action that was triggered.
        connect(a, &QAction::triggered, this, [this, folder] { openRecentFolder(folder); }, Qt::QueuedConnection);
    }
    mnu_Recent_Folders->setEnabled(!folders.isEmpty());
}

void frm_Main::openRecentFolder(const QString &folder)
{
    // A folder can be deleted or its drive removed after it was listed. It leaves the list only if
    // the user agrees, since a removed drive may return.
    if (!QFileInfo(folder).isDir()) {
        if (m_ctx.messages.ask(QStringLiteral("The folder %1 is no longer there.\n\nRemove it from the recent folders?")
                                   .arg(native(folder)),
                               QStringLiteral("Recent Folders")) == Messages::Answer::Yes) {
            QSettings settings = userSettings();
            RecentFolders::remove(settings, folder);
            fillRecentFolders();
        }
        return;
    }
    openWorkingFolder(folder);
}

void frm_Main::mnu_New_Working_Folder_Click()
{
    const QString folder = chooseFolder ? chooseFolder(QStringLiteral("New Working Folder")) : QString();
    if (folder.isEmpty())
        return;
    // The answer decides about the demo data alone: the folder is made after a No as well.
    const bool demo =
        m_ctx.messages.ask(QStringLiteral("Tarvik will make its files in %1.\n\nInclude the demo data set (three "
                                          "business units with investments, cash flow figures, currencies and CPI)?")
                               .arg(native(QDir(folder).absolutePath())),
                           QStringLiteral("New Working Folder")) == Messages::Answer::Yes;
    newWorkingFolder(folder, demo);
}

void frm_Main::mnu_Open_Working_Folder_Click()
{
    const QString folder = chooseFolder ? chooseFolder(QStringLiteral("Open Working Folder")) : QString();
    if (!folder.isEmpty())
        openWorkingFolder(folder);
}

bool frm_Main::newWorkingFolder(const QString &folder, bool demo)
{
    // Made before anything closes: a refusal leaves the program as it was.
    if (auto e = WorkingFolder::create(folder, demo, m_ctx.clock.currentYear())) {
        m_ctx.messages.inform(QStringLiteral("No working folder was made in %1.\n\n%2")
                                  .arg(native(QDir(folder).absolutePath()), e->description),
                              QStringLiteral("New Working Folder"));
        return false;
    }
    // The files just made stay in the folder even if the user then refuses to close a window and
    // the program remains in the old one.
    return openWorkingFolder(folder);
}

// Closes what belongs to the present folder, beginning with the windows that may refuse. False
// leaves the program in this folder, though windows closed before the refusal are gone.
bool frm_Main::closeAllWindows()
{
    if (!closeDataWindows())
        return false;
    m_mdi->closeAllSubWindows();
    // A window still listed here has refused to close.
    if (!m_mdi->subWindowList().isEmpty())
        return false;
    // showTopLevel makes its windows direct children of this one, so they are found here, together
    // with the dialogs.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isWindow() && w->isVisible() && !w->close())
            return false;
    return true;
}

// Moves the running program to another folder. Everything that can be refused comes first: the
// check of the folder, then the closing of the windows. After that the connections are closed, the
// state is reset, and Form_Load runs in the new folder. True means that the program now works
// there.
bool frm_Main::openWorkingFolder(const QString &folder)
{
    // Made absolute before anything else, as a relative name would mean another place once the
    // current folder has changed.
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    if (auto e = WorkingFolder::check(dir)) {
        m_ctx.messages.inform(QStringLiteral("Tarvik stays in %1.\n\n%2").arg(native(QDir::currentPath()), e->description),
                              QStringLiteral("Open Working Folder"));
        return false;
    }
    if (!closeAllWindows())
        return false;
    const QString previous = QDir::currentPath();
    Global_Variables &g = m_ctx.g;
    // Closed, not dropped: a dropped server connection stays a session on the server.
    ServerLogin::disconnect(m_ctx);
    Database::close(m_ctx.db.Main_Database);
    // As at start-up: nothing of the previous folder's state stays, nor its changes to undo.
    g = Global_Variables();
    m_ctx.db = Connections();
    m_undo.clear();
    m_pendingForm = nullptr;
    m_reopenCashFlow = false;
    if (!QDir::setCurrent(dir) || !Form_Load()) {
        // The files changed between the check and the load (reported by the load).
        QDir::setCurrent(previous);
        // Loads the previous folder again, whose state was dropped above. The result is false
        // either way, because the requested folder was not opened.
        Form_Load();
        return false;
    }
    // After the load, so that a folder that could not be opened does not enter the list; it
    // records the current folder.
    addRecentFolder();
    refreshTitleAndStatus();
    scheduleLinkCheck();
    return true;
}

void frm_Main::addRecentFolder()
{
    QSettings settings = userSettings();
    RecentFolders::add(settings, QDir::currentPath());
    fillRecentFolders();
}

void frm_Main::updateUndoActions()
{
    // An "&" of a name is shown, not taken as the entry's key.
    const auto caption = [](const QString &verb, const QString &text) {
        return text.isEmpty() ? verb : verb + QLatin1Char(' ') + QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    // Undoing a change named "R&D" gives "&Undo R&&D". With nothing to undo the bare verb is
    // shown, disabled.
    mnu_Undo->setText(caption(QStringLiteral("&Undo"), m_undo.canUndo() ? m_undo.undoText() : QString()));
    mnu_Redo->setText(caption(QStringLiteral("&Redo"), m_undo.canRedo() ? m_undo.redoText() : QString()));
    mnu_Undo->setEnabled(m_undo.canUndo());
    mnu_Redo->setEnabled(m_undo.canRedo());
}

void frm_Main::mnu_Undo_Click()
{
    undoChange();
}

void frm_Main::mnu_Redo_Click()
{
    redoChange();
}

bool frm_Main::undoChange()
{
    return replay(true);
}

bool frm_Main::redoChange()
{
    return replay(false);
}

// Undoes or redoes one recorded change. The data windows are closed, the change is written, the
// stack is moved, the program's state follows, and the windows that were open are opened again.
// False means that there was nothing to replay, a window stayed open, or the write was refused.
bool frm_Main::replay(bool undo)
{
    if (undo ? !m_undo.canUndo() : !m_undo.canRedo())
        return false;
    // The data windows show the rows a replay writes: they close first (a pending row is
    // written, and becomes the change undone), then open again on what was written.
    QList<void (frm_Main::*)()> reopen;
    // Noted before closing, since afterwards there is no telling which windows were open.
    if (m_businessUnits)
        reopen << &frm_Main::mnu_Edit_Business_Units_Click;
    if (m_currency)
        reopen << &frm_Main::mnu_Currency_Click;
    if (m_cpi)
        reopen << &frm_Main::mnu_CPI_Click;
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        if (qobject_cast<frm_Investment_Data *>(sub->widget()))
            reopen << &frm_Main::mnu_Investment_Data_Click;
        if (qobject_cast<frm_Cash_Flow_Data *>(sub->widget()))
            reopen << &frm_Main::mnu_Cash_Flow_Data_Click;
    }
    if (!closeDataWindows())
        return false;
    // The stack may have moved: a pending row written on closing is the latest change now.
    if (undo ? !m_undo.canUndo() : !m_undo.canRedo())
        return false;
    // Read after the closing, so that text and command belong to the change that is now the
    // latest.
    const QString text = undo ? m_undo.undoText() : m_undo.redoText();
    // index counts the changes in force. With three changes and one undone it is 2: undo takes
    // command 1, redo takes command 2. The cast to RowChangeCommand holds because the
    // constructor's handler pushes no other kind.
    auto *command = static_cast<RowChangeCommand *>(
        const_cast<QUndoCommand *>(m_undo.command(undo ? m_undo.index() - 1 : m_undo.index())));
    const QString verb = undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
    // Written before the stack moves, because QUndoStack::undo and redo cannot report a failure.
    // After a refusal the stack still stands at the same change, in step with the database.
    const auto refused = command->write(undo);
    if (refused)
        m_ctx.messages.inform(QStringLiteral("%1 %2 was refused.\n\n%3").arg(verb, text, refused->description), verb);
    else {
        if (undo)
            m_undo.undo();
        else
            m_undo.redo();
        followReplay();
        statusBar()->showMessage(QStringLiteral("%1: %2").arg(undo ? QStringLiteral("Undone") : QStringLiteral("Redone"), text),
                                 5000);
    }
    const bool unitChosen = m_ctx.g.Menu_State != MenuState::NoUnit;
    // The windows return after a refusal too. Investment and cash flow windows need a unit, and
    // the replay may just have taken it away, so they are left out then.
    for (auto open : reopen)
        if (unitChosen || (open != &frm_Main::mnu_Investment_Data_Click && open != &frm_Main::mnu_Cash_Flow_Data_Click))
            (this->*open)();
    return !refused;
}

// Brings the chosen unit in g up to date after a replay, which can have removed, renamed or
// changed that very unit. The notice at the end lets the view and the captions follow the new
// state.
void frm_Main::followReplay()
{
    Global_Variables &g = m_ctx.g;
    g.Recalc_Needed = true;
    if (g.Current_BU_ID > 0 && g.Menu_State != MenuState::NoUnit) {
        QList<BusinessUnitRow> units;
        if (auto e = BusinessUnitRows::all(m_ctx.db.Main_Database, units))
            m_ctx.messages.error(*e, QStringLiteral(": "));
        const auto unit = std::find_if(units.begin(), units.end(),
                                       [&](const BusinessUnitRow &u) { return u.id == g.Current_BU_ID; });
        if (unit == units.end()) {
            // As after the unit's delete in the Business Units window.
            g.Menu_State = MenuState::NoUnit;
            Update_Menus();
        } else {
            // Name and currency are copies in g; the replay wrote the database alone, so both are
            // taken over again.
            g.Current_BU_Name = unit->name;
            g.Current_Currency_ID = qint32(unit->currencyId.toInt());
            Load_Currency_Abbreviation(m_ctx.db.masterData(), g, m_ctx.messages);
            bool hasOutlays = false;
            unitHasOutlays(m_ctx.db.Main_Database, g.Current_BU_ID, hasOutlays);
            // The investments are looked at again where the answer can change the state: the unit
            // has no outlays now, or its state was one that waits for them. Otherwise the state of
            // the view in front is left as it is.
            if (!hasOutlays || g.Menu_State == MenuState::NoOutlays || g.Menu_State == MenuState::UnitChosen)
                Check_Investments();
        }
    }
    g.dataEvents.raise();
}

// The connection dialog is made once and then kept, so a later call shows it with its fields as
// they were left. Each time it closes the links are checked again, and a link that is still broken
// is reported once more.
void frm_Main::mnu_database_Click()
{
    if (!m_winSeek) {
        m_winSeek = new WinSeek(m_ctx, this);
        connect(m_winSeek, &QDialog::finished, this,
                [this] { QTimer::singleShot(0, this, &frm_Main::scheduleLinkCheck); });
    }
    m_winSeek->show();
    m_winSeek->raise();
    m_winSeek->activateWindow();
}

void frm_Main::mnu_Print_Setup_Click()
{
    Print_Reports::Print_Setup(m_ctx, this);
}

void frm_Main::mnu_Print_Click()
{
    // A view prints what the data hold now, not what it showed before another program wrote.
    if (checkOutsideChanges())
        followData();
    // Asked for after followData, which may have closed the view or put the new figures into it.
    Print_Reports::Print_Report(m_ctx, activeChild());
}

void frm_Main::mnu_Export_Click()
{
    if (GridExport *grid = GridExport::find(activeChild()))
        grid->Export_Click();
    else
        m_ctx.messages.inform(QStringLiteral("The active window has no table to export."), QStringLiteral("Export"));
}

void frm_Main::mnu_exit_Click()
{
    // close is false when a data window keeps its unsaved changes, and the program then goes on.
    // Otherwise quit ends it even if other windows are still open.
    if (close())
        qApp->quit();
}

void frm_Main::mnu_Select_Business_Units_Click()
{
    if (!closeActiveChild())
        return;
    showTopLevel(m_selectDialog, [](Context &ctx) -> QWidget * { return new Frm_Select_Business_Units(ctx); });
}

void frm_Main::mnu_Edit_Business_Units_Click()
{
    if (!closeActiveChild())
        return;
    showTopLevel(m_businessUnits, [](Context &ctx) -> QWidget * { return new frm_Business_Units(ctx); });
}

// Opens a data window. Unlike openView it needs no calculation, since these windows show what was
// typed and not results.
void frm_Main::openDataWindow(MenuState code)
{
    if (!closeActiveChild())
        return;
    m_ctx.g.Menu_State = code;
    Update_Menus();
    Check_Investments();
    // Check_Investments works on the same state, so the code is set again: Open_Analysis_Form is
    // given no code and goes by g.
    m_ctx.g.Menu_State = code;
    Open_Analysis_Form();
}

void frm_Main::mnu_Investment_Data_Click()
{
    openDataWindow(MenuState::InvestmentData);
}
void frm_Main::mnu_Cash_Flow_Data_Click()
{
    openDataWindow(MenuState::CashFlowData);
}

void frm_Main::mnu_History_Click()
{
    showTopLevel(m_history, [](Context &ctx) -> QWidget * { return new Frm_History(ctx); });
    if (auto *history = qobject_cast<Frm_History *>(m_history.data()))
        history->refresh(); // the unit may be another one than when it opened
}

void frm_Main::mnu_Import_Cash_Flow_Click()
{
    // An open import window is just brought forward. Going on would connect its signals a second
    // time, and the cash flow window would be handled twice for each import.
    if (m_import) {
        m_import->show();
        m_import->raise();
        m_import->activateWindow();
        return;
    }
    // Made here and not by showTopLevel, because the connections below need its own type. The make
    // function passed along is a filler that is not called while made is given.
    auto *dialog = new Frm_Import_Cash_Flow(m_ctx);
    showTopLevel(
        m_import, [](Context &) -> QWidget * { return nullptr; }, dialog);
    // An open cash flow data window writes its pending row first and shows the imported figures after.
    auto cashFlowWindow = [this]() -> QWidget * {
        QWidget *child = activeChild();
        return child && child->objectName() == QLatin1String("frm_Cash_Flow_Data") ? child : nullptr;
    };
    connect(dialog, &Frm_Import_Cash_Flow::aboutToWrite, this, [this, cashFlowWindow] {
        // Remembered from before the write until written arrives, as the window itself is gone in
        // between.
        m_reopenCashFlow = cashFlowWindow() != nullptr;
        if (m_reopenCashFlow)
            closeActiveChild();
    });
    connect(dialog, &Frm_Import_Cash_Flow::written, this, [this] {
        if (m_reopenCashFlow)
            mnu_Cash_Flow_Data_Click();
        m_reopenCashFlow = false;
    });
}

// Opens a view that needs no period: state first, then the closing and calculating of
// Prepare_Form_Data, which fills the menus for that state, then the view.
void frm_Main::openView(MenuState code)
{
    m_ctx.g.Menu_State = code;
    if (!Prepare_Form_Data())
        return; // a failed run leaves nothing consistent to show
    Open_Analysis_Form();
}

// As openView, but Select_Period comes in place of opening the view directly; it is given this
// window to go on with.
void frm_Main::openPeriodView(MenuState code)
{
    m_ctx.g.Menu_State = code;
    if (!Prepare_Form_Data())
        return;
    Period_Selection::Select_Period(m_ctx, *this);
}

// This command and those after it differ just in the code they pass; a view limited to a span of
// years takes openPeriodView.
void frm_Main::mnu_Cash_Flow_Click()
{
    openView(MenuState::CashFlowReport);
}
void frm_Main::mnu_OCF_OCFD_Click()
{
    openView(MenuState::OcfOcfd);
}
void frm_Main::mnu_NPV_Development_Click()
{
    openView(MenuState::NpvDevelopment);
}
void frm_Main::mnu_SIL_Click()
{
    openView(MenuState::Ledger);
}
void frm_Main::mnu_Value_Simulation_Click()
{
    openView(MenuState::ValueSimulation);
}
void frm_Main::mnu_Categorized_OCFD_Click()
{
    openPeriodView(MenuState::CategorizedOcfd);
}
void frm_Main::mnu_SI_Click()
{
    openPeriodView(MenuState::StrategicInvestments);
}
void frm_Main::mnu_CVA_Value_Drivers_Click()
{
    openPeriodView(MenuState::ValueDrivers);
}
void frm_Main::mnu_Real_Sales_Click()
{
    openPeriodView(MenuState::RealSales);
}
void frm_Main::mnu_Margins_Click()
{
    openPeriodView(MenuState::Margins);
}
void frm_Main::mnu_Value_Creation_Click()
{
    openPeriodView(MenuState::ValueCreation);
}

// Opens the benchmarking window on local copies of the master rows. The copies are renewed first,
// then state and menus are set, and showChild comes last because it stores g.Menu_State with the
// window.
void frm_Main::mnu_Benchmarking_Click()
{
    // Each step runs even when the one before it failed.
    if (!closeActiveChild())
        return;
    Connections &db = m_ctx.db;
    if (db.Data_Server.isValid()) {
        // The window reads the local copy of the master rows: every unit's, fresh from the
        // server (its missing years are added by the run, not here).
        QList<BusinessUnitRow> units;
        // The units are listed from the server and not from the local file, which may lack a unit
        // that another user has added.
        std::optional<Error> e = BusinessUnitRows::all(db.Data_Server, units);
        QList<int> ids;
        for (const BusinessUnitRow &u : units)
            ids << int(u.id);
        // Without the list there are no ids to fetch. An error from either step is shown, and the
        // window then opens on the copies as they are.
        if (!e)
            e = SharedData::refreshForRun(db.Main_Database, db.Data_Server, ids, false);
        if (e)
            m_ctx.messages.error(*e, QStringLiteral(": "));
    }
    refillBusinessUnitsLocal(db.Main_Database, db.masterData());
    m_ctx.g.Menu_State = MenuState::Benchmarking;
    Update_Menus();
    showChild(new Frm_Benchmarking(m_ctx));
}

void frm_Main::mnu_Format_Options_Click()
{
    // Taken before the dialog opens, while the view is still the one in front.
    m_pendingForm = activeChild();
    // A fresh dialog each time: its load reads the format in force now.
    for (Frm_Format_Options *old : findChildren<Frm_Format_Options *>(Qt::FindDirectChildrenOnly))
        old->close();
    auto *dialog = new Frm_Format_Options(m_ctx, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void frm_Main::mnu_Select_Period_Click()
{
    m_pendingForm = activeChild();
    // The flag marks that the user asked for the dialog itself; openPeriodView calls the same
    // function without it, on the way to a view.
    m_ctx.g.Period_Dialog_Requested = true;
    Period_Selection::Select_Period(m_ctx, *this);
}

void frm_Main::mnu_CPI_Click()
{
    showTopLevel(m_cpi, [](Context &ctx) -> QWidget * { return new Frm_CPI(ctx); });
}

void frm_Main::mnu_Currency_Click()
{
    showTopLevel(m_currency, [](Context &ctx) -> QWidget * { return new Frm_Currency(ctx); });
}

void frm_Main::mnu_Tarvik_Help_Click()
{
    showHelp(QStringLiteral("index.html"));
}

// Finds the page for a window by its object name. For the main window, or none, the view inside it
// decides: with the cash flow data open the page is that of "frm_Cash_Flow_Data", and with no view
// the main window's own. Renaming such an object therefore affects its help.
void frm_Main::showHelpFor(QWidget *window)
{
    if (!window || window == this) {
        QWidget *child = activeChild();
        showHelp(HelpWindow::pageFor(child ? child->objectName() : objectName()));
        return;
    }
    // The help window itself: its page stays.
    if (window == m_help) {
        m_help->raise();
        return;
    }
    showHelp(HelpWindow::pageFor(window->objectName()));
}

HelpWindow *frm_Main::helpWindow() const
{
    return m_help;
}

// Shows a page in the help window, opening the help collection at the first use. Null means that
// the collection was missing or could not be opened, and the message has then been shown. The
// window deletes itself on closing, so a later call looks for the collection again.
HelpWindow *frm_Main::showHelp(const QString &page)
{
    if (!m_help) {
        QString searched;
        const QString path = HelpWindow::findCollection(searched);
        if (path.isEmpty()) {
            m_ctx.messages.inform(
                QStringLiteral("The help file %1 was not found. Run tarvik-cli init to create a working "
                               "folder with its help files (Tarvik.qhc and Tarvik.qch), and copy them "
                               "into this folder.")
                    .arg(QDir::toNativeSeparators(searched)),
                QStringLiteral("Tarvik Help"));
            return nullptr;
        }
        QString error;
        HelpWindow *w = HelpWindow::open(path, error, this);
        if (!w) {
            m_ctx.messages.inform(
                QStringLiteral("The help file %1 could not be opened: %2. Run tarvik-cli init to create "
                               "a working folder with fresh help files, and copy them into this folder.")
                    .arg(QDir::toNativeSeparators(path), error),
                QStringLiteral("Tarvik Help"));
            return nullptr;
        }
        w->setAttribute(Qt::WA_DeleteOnClose);
        m_help = w;
    }
    m_help->showPage(page);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
    return m_help;
}

// The maker's addresses.
#ifndef TARVIK_SUPPORT_MAIL
#define TARVIK_SUPPORT_MAIL ""
#endif
#ifndef TARVIK_WEBSITE
#define TARVIK_WEBSITE ""
#endif
#ifndef TARVIK_PRESENTATION_URL
#define TARVIK_PRESENTATION_URL ""
#endif

// Built at the first call and then shared. The reference can be written to, but buildMenus reads
// it once to decide which entries show, so a change made later reaches the commands and not the
// menu.
frm_Main::Addresses &frm_Main::addresses()
{
    static Addresses a = [] {
        const QString mail = QStringLiteral(TARVIK_SUPPORT_MAIL);
        return Addresses{mail.isEmpty() ? QString() : QStringLiteral("mailto:%1?subject=Tarvik").arg(mail),
                         QStringLiteral(TARVIK_PRESENTATION_URL), QStringLiteral(TARVIK_WEBSITE)};
    }();
    return a;
}

// Hands the address to the desktop's own program for it, mail or browser. openUrl is false when
// none could be started, which is reported with the address so that the user can open it by hand.
void frm_Main::launch(const QString &address)
{
    if (!QDesktopServices::openUrl(QUrl(address)))
        m_ctx.messages.error(ErrorNumber::ExternalProgram, QStringLiteral(": "),
                             QStringLiteral("No program could be started to open %1").arg(address));
}

void frm_Main::mnu_support_Click()
{
    launch(addresses().support);
}

void frm_Main::mnu_Powerpoint_Click()
{
    launch(addresses().presentation);
}

void frm_Main::mnu_General_Information_Click()
{
    launch(addresses().information);
}

void frm_Main::mnu_about_Click()
{
    showTopLevel(m_aboutBox, [](Context &ctx) -> QWidget * { return new frm_About(ctx); });
}

} // namespace tarvik
