#pragma once

#include "WinSeek.h"
#include "core/Context.h"
#include "engine/Calculations.h"
#include "store/OutsideChanges.h"
#include "widgets/SlotGuard.h"

#include <QTimer>

#include <QMainWindow>
#include <QPointer>
#include <QThread>
#include <QUndoStack>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace tarvik {

class HelpWindow;

// The main window: the menus that start every function and the area that holds the one
// maximized child view.
class frm_Main : public QMainWindow, public ShellServices
{
    Q_OBJECT
public:
    explicit frm_Main(Context &ctx, QWidget *parent = nullptr);
    ~frm_Main() override;

    // Opens Main_Database and sets the state's defaults; false (after the error report) when
    // the local file cannot be opened, and the program must end.
    bool Form_Load();
    // The link check: a linked table must be readable, else the "Data not found" message and
    // the Database Connection dialog.
    bool Open_Database();
    // Closes the open view, runs the calculation when results are stale, applies the menus.
    // false when the calculation failed.
    bool Prepare_Form_Data();

    QMdiArea *mdiArea() const { return m_mdi; }
    QWidget *activeChild() const;
    // Closes the open child window; false when it stays (its unsaved changes were kept).
    bool closeActiveChild();
    // Closes the data windows (Business Units, CPI, Currency, Investment Data, Cash Flow
    // Data); false when one of them stays.
    bool closeDataWindows();
    // The title and the status bar from the state: unit, currency, analysis period and number
    // format. Call after any of them changed.
    void refreshTitleAndStatus();
    WinSeek *connectionDialog() const { return m_winSeek; }

    // Works in `folder` from now on: checks it first (a folder refused is reported, and the
    // program stays in the one it had), closes every window through its close guard, resets
    // the state as at start-up and loads the folder's files; false when refused or when a
    // window kept its unsaved changes.
    bool openWorkingFolder(const QString &folder);
    // Makes both files in `folder` as tarvik-cli init does (with the demo data when asked),
    // then opens it.
    bool newWorkingFolder(const QString &folder, bool demo);
    // Puts the working folder first in File > Recent Folders (the program's start does;
    // opening a folder from the menu does it itself).
    void addRecentFolder();
    // Asks for a folder (the caption names the command); empty when the user cancelled.
    // A test answers in its place.
    std::function<QString(const QString &caption)> chooseFolder;

    // The changes to the master data made since the folder was opened.
    QUndoStack &undoStack() { return m_undo; }
    // Undoes (redoes) the latest change: the data windows close through their guard first and
    // open again after; a change whose rows another program or user changed since is refused
    // with what changed; false when nothing was written.
    bool undoChange();
    bool redoChange();
    // The engine whose arrays the views read; also reachable as ctx.calculations.
    Calculations &calculations() { return m_calculations; }

    // The help window on `page` ("cash_flow_report.html"), made on first use; null (after the
    // message) when the help collection is missing or broken.
    HelpWindow *showHelp(const QString &page);
    // The page of `window`; for the main window, the page of its active child.
    void showHelpFor(QWidget *window);
    HelpWindow *helpWindow() const;

    // The project's addresses, as the build set them (TARVIK_SUPPORT_MAIL, TARVIK_WEBSITE,
    // TARVIK_PRESENTATION_URL); the Help menu leaves out the entry of an empty one. Read when a
    // main window is made.
    struct Addresses
    {
        QString support;      // mailto:...
        QString presentation; // https://...
        QString information;  // https://...
    };
    static Addresses &addresses();

    // ShellServices
    void Update_Menus() override;
    void Check_Investments() override;
    void Open_Analysis_Form() override;
    void showChild(QObject *window) override;
    QWidget *mainWindow() override;
    QWidget *pendingForm() const override;
    void forgetPendingForm() override;
    // Remembers the window Select Period or Number Format closes before the view opens again.
    void setPendingForm(QWidget *window) { m_pendingForm = window; }

public slots:
    void mnu_New_Working_Folder_Click();
    void mnu_Open_Working_Folder_Click();
    void mnu_Undo_Click();
    void mnu_Redo_Click();
    void mnu_database_Click();
    void mnu_Print_Setup_Click();
    void mnu_Print_Click();
    // Exports the grid of the active child window.
    void mnu_Export_Click();
    // Enabled while a chart window is the active child.
    void mnu_Export_Chart_Click();
    void mnu_exit_Click();
    void mnu_Select_Business_Units_Click();
    void mnu_Edit_Business_Units_Click();
    void mnu_Investment_Data_Click();
    void mnu_Cash_Flow_Data_Click();
    // Reads the unit's yearly figures from a CSV file.
    void mnu_Import_Cash_Flow_Click();
    void mnu_History_Click();
    void mnu_Cash_Flow_Click();
    void mnu_OCF_OCFD_Click();
    void mnu_NPV_Development_Click();
    void mnu_SIL_Click();
    void mnu_Categorized_OCFD_Click();
    void mnu_SI_Click();
    void mnu_CVA_Value_Drivers_Click();
    void mnu_Margins_Click();
    void mnu_Real_Sales_Click();
    void mnu_Value_Creation_Click();
    void mnu_Value_Simulation_Click();
    void mnu_Benchmarking_Click();
    void mnu_Format_Options_Click();
    void mnu_Select_Period_Click();
    void mnu_CPI_Click();
    void mnu_Currency_Click();
    void mnu_Tarvik_Help_Click();
    void mnu_support_Click();
    void mnu_Powerpoint_Click();
    void mnu_General_Information_Click();
    void mnu_about_Click();

    // Whether another program or user committed to the data since the last look (checked on
    // activation, on a short timer, before a view opens or prints): then the results are
    // stale, the views follow through the one data notice, and the status bar says so.
    bool checkOutsideChanges();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildMenus();
    // The entries of File > Recent Folders from the user's settings.
    void fillRecentFolders();
    void openRecentFolder(const QString &folder);
    void updateUndoActions();
    bool replay(bool undo);
    // The state after an undo or redo: the unit chosen may be gone or renamed, its outlays
    // gone or back; then the views follow as after any change.
    void followReplay();
    // Closes every window but this one, through the close guards; false when one stays.
    bool closeAllWindows();
    // Hands the address to the system's program for it (mail or web browser).
    void launch(const QString &address);
    QAction *addEntry(QMenu *menu, const char *name, const QString &caption, void (frm_Main::*slot)());
    QMenu *addMenu(QMenu *parent, const char *name, const QString &caption);
    void scheduleLinkCheck();
    // Every entry's enabled state: the menu table's flags, and what the active child offers.
    void updateActions();
    // The views shown without an analysis period.
    void openView(MenuState code);
    // The views of an analysis period: through the period selection.
    void openPeriodView(MenuState code);
    void openDataWindow(MenuState code);
    // Shows a top-level window of the program without blocking, one instance at a time.
    void showTopLevel(QPointer<QWidget> &slot, QWidget *(*make)(Context &), QWidget *made = nullptr);
    // The answer to a data change: the open view recalculates and refreshes in place, or
    // closes (a failed run, a period no longer valid, a view of a benchmark run), with the
    // reason in the status bar.
    void followData();
    void closeChildWithNote(QMdiSubWindow *sub, const QString &note);
    void outsideChange();
    // A server connection found lost: says so once in the status bar and looks, on a thread of
    // its own, whether the server takes connections again; then opens the connection again.
    void followServer();
    void serverLooked(const std::optional<QString> &why);
    // The titles of the open data windows that hold typed, unsaved changes.
    QStringList windowsWithUnsavedChanges() const;

    Context &m_ctx;
    Calculations m_calculations{m_ctx};
    QPointer<QWidget> m_pendingForm;

    // The entries, named as their objectName.
    QAction *mnu_New_Working_Folder = nullptr;
    QAction *mnu_Open_Working_Folder = nullptr;
    QAction *mnu_Recent_Folders = nullptr;
    QMenu *m_recentMenu = nullptr;
    QAction *mnu_Edit = nullptr;
    QAction *mnu_Undo = nullptr;
    QAction *mnu_Redo = nullptr;
    QUndoStack m_undo;
    QAction *mnu_database = nullptr;
    QAction *mnu_Print_Setup = nullptr;
    QAction *mnu_Print_Preview = nullptr;
    QAction *mnu_Print = nullptr;
    QAction *mnu_Export = nullptr;
    QAction *mnu_Export_Chart = nullptr;
    QAction *mnu_exit = nullptr;
    QAction *mnu_Data = nullptr;
    QAction *mnu_Business_Units = nullptr;
    QAction *mnu_Select_Business_Units = nullptr;
    QAction *mnu_Edit_Business_Units = nullptr;
    QAction *mnu_Investment_Data = nullptr;
    QAction *mnu_Cash_Flow_Data = nullptr;
    QAction *mnu_Import_Cash_Flow = nullptr;
    QAction *mnu_History = nullptr;
    QAction *mnu_Analysis = nullptr;
    QAction *mnu_Cash_Flow_Analysis = nullptr;
    QAction *mnu_Cash_Flow = nullptr;
    QAction *mnu_OCF_OCFD = nullptr;
    QAction *mnu_NPV_Development = nullptr;
    QAction *mnu_SIL_Analysis = nullptr;
    QAction *mnu_SIL = nullptr;
    QAction *mnu_Categorized_OCFD = nullptr;
    QAction *mnu_SI = nullptr;
    QAction *mnu_Value = nullptr;
    QAction *mnu_CVA_Value_Drivers = nullptr;
    QAction *mnu_Margins = nullptr;
    QAction *mnu_Real_Sales = nullptr;
    QAction *mnu_Value_Creation = nullptr;
    QAction *mnu_Value_Simulation = nullptr;
    QAction *mnu_Benchmarking = nullptr;
    QAction *mnu_Options = nullptr;
    QAction *mnu_Format_Options = nullptr;
    QAction *mnu_Select_Period = nullptr;
    QAction *mnu_Reports = nullptr;
    QAction *mnu_Maintenance = nullptr;
    QAction *mnu_CPI = nullptr;
    QAction *mnu_Currency = nullptr;
    QAction *mnu_Help = nullptr;
    QAction *mnu_Tarvik_Help = nullptr;
    QAction *mnu_support = nullptr;
    QAction *mnu_Powerpoint = nullptr;
    QAction *mnu_General_Information = nullptr;
    QAction *mnu_about = nullptr;

    QMdiArea *m_mdi = nullptr;
    QLabel *m_statusUnit = nullptr;
    QLabel *m_statusPeriod = nullptr;
    QLabel *m_statusFormat = nullptr;
    QPointer<WinSeek> m_winSeek;
    QPointer<QWidget> m_selectDialog;
    QPointer<QWidget> m_aboutBox;
    QPointer<HelpWindow> m_help;
    QPointer<QWidget> m_businessUnits;
    QPointer<QWidget> m_cpi;
    QPointer<QWidget> m_currency;
    QPointer<QWidget> m_import;
    QPointer<QWidget> m_history;
    bool m_reopenCashFlow = false;
    bool m_checkPending = false;
    bool m_checking = false;
    bool m_shown = false;
    bool m_followPending = false;
    OutsideChanges m_outside;
    QTimer m_outsideTimer;
    bool m_serverLost = false;
    QPointer<QThread> m_serverLook; // the look at a lost server under way
    // Last member: gone first, so that no slot runs while ~QMainWindow tears down the MDI area.
    SlotGuard m_slotGuard{this};
};

} // namespace tarvik
