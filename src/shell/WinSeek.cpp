/*
 * Points the local file's linked master tables at a data file or at a server database. Form_Load
 * fills both halves of the dialog from the link in force, Option_Click shows the half in use, and
 * Cmd_Update_Click takes that half's path: Database::relink for a file, updateServer for a server.
 * Both paths close the data windows, write the new link, and after success exchange the program's
 * server connection, set Recalc_Needed and raise the data notice so that an open view follows.
 * m_folder and m_file hold the choice in the file half; the server half is read from its fields
 * when it is needed.
 */
#include "WinSeek.h"

#include "ServerLogin.h"
#include "frm_Main.h"

#include "store/Connections.h"
#include "store/Database.h"
#include "store/SharedData.h"
#include "store/Sql.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QButtonGroup>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarvik {

// Long but flat: it only creates, places and connects the dialog's controls, top to bottom.
WinSeek::WinSeek(Context &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("WinSeek"));
    setWindowTitle(QStringLiteral("Database Connection"));
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Picture1"));
    panel->setFrameShape(QFrame::NoFrame);
    lblCriteria = new QLabel(QStringLiteral("Locate the database Tarvik_Data.mdb"), panel);
    lblCriteria->setObjectName(QStringLiteral("lblCriteria"));

    m_fileModel = new QFileSystemModel(this);
    m_fileModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    // Files that do not match the name filter are hidden; by default the model would show them
    // greyed out.
    m_fileModel->setNameFilterDisables(false);
    filList = new QListView(panel);
    filList->setObjectName(QStringLiteral("filList"));
    filList->setModel(m_fileModel);

    // The tree has a model of its own because m_fileModel lists files and leaves the folders out.
    // The empty root path puts the model at the top of the file system, so that drvList_Change can
    // move to another drive.
    m_dirModel = new QFileSystemModel(this);
    m_dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirModel->setRootPath(QString());
    dirList = new QTreeView(panel);
    dirList->setObjectName(QStringLiteral("dirList"));
    dirList->setModel(m_dirModel);
    dirList->setHeaderHidden(true);
    // Column 0 is the name. Size, type and date are hidden, which leaves a plain folder list.
    for (int c = 1; c < m_dirModel->columnCount(); ++c)
        dirList->hideColumn(c);

    drvList = new QComboBox(panel);
    drvList->setObjectName(QStringLiteral("drvList"));
    QStringList drives;
    for (const QFileInfo &d : QDir::drives())
        drives << QDir::toNativeSeparators(d.absoluteFilePath());
    // On Unix QDir::drives gives just "/", so the mounted volumes are added. "/" is in both lists,
    // and the contains test keeps it from being entered twice.
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && !drives.contains(QDir::toNativeSeparators(v.rootPath())))
            drives << QDir::toNativeSeparators(v.rootPath());
    drvList->addItems(drives);

    auto *grid = new QGridLayout(panel);
    grid->addWidget(lblCriteria, 0, 0, 1, 2);
    grid->addWidget(filList, 1, 0, 2, 1);
    grid->addWidget(dirList, 1, 1);
    grid->addWidget(drvList, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    Cmd_Update = new QPushButton(QStringLiteral("&Update Connection"), this);
    Cmd_Update->setObjectName(QStringLiteral("Cmd_Update"));
    cmd_Exit = new QPushButton(QStringLiteral("&Cancel"), this);
    cmd_Exit->setObjectName(QStringLiteral("cmd_Exit"));
    // The server: the fields a department's database needs, and a test of them.
    Option_File = new QRadioButton(QStringLiteral("Data &file"), this);
    Option_File->setObjectName(QStringLiteral("Option_File"));
    Option_Server = new QRadioButton(QStringLiteral("&Server database"), this);
    Option_Server->setObjectName(QStringLiteral("Option_Server"));
    auto *where = new QButtonGroup(this);
    where->addButton(Option_File);
    where->addButton(Option_Server);
    auto *options = new QHBoxLayout;
    options->setContentsMargins(8, 8, 8, 0);
    options->addWidget(Option_File);
    options->addWidget(Option_Server);
    options->addStretch();

    Frame_Server = new QFrame(this);
    Frame_Server->setObjectName(QStringLiteral("Frame_Server"));
    auto field = [this](const char *name, const QString &placeholder) {
        auto *edit = new QLineEdit(Frame_Server);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(placeholder);
        // textEdited comes from typing, not from setText, so Form_Load can fill the fields without
        // running Server_Change.
        connect(edit, &QLineEdit::textEdited, this, &WinSeek::Server_Change);
        return edit;
    };
    Txt_Host = field("Txt_Host", QStringLiteral("db.example.com, or a socket folder such as /run/postgresql"));
    Txt_Port = field("Txt_Port", QStringLiteral("5432"));
    Txt_Database = field("Txt_Database", QStringLiteral("tarvik"));
    Txt_User = field("Txt_User", QStringLiteral("your login"));
    Cmb_TLS = new QComboBox(Frame_Server);
    Cmb_TLS->setObjectName(QStringLiteral("Cmb_TLS"));
    // The first entry is the fallback: Form_Load selects index 0 when the link names no mode, and
    // serverSettings writes that entry as an empty value. Another entry in first place would
    // change what a link without a mode means here.
    Cmb_TLS->addItems({QStringLiteral("prefer"), QStringLiteral("disable"), QStringLiteral("require"),
                       QStringLiteral("verify-ca"), QStringLiteral("verify-full")});
    connect(Cmb_TLS, &QComboBox::activated, this, &WinSeek::Server_Change);
    Cmd_Test = new QPushButton(QStringLiteral("&Test"), Frame_Server);
    Cmd_Test->setObjectName(QStringLiteral("Cmd_Test"));
    lbl_Test = new QLabel(Frame_Server);
    lbl_Test->setObjectName(QStringLiteral("lbl_Test"));
    lbl_Test->setWordWrap(true);
    auto *form = new QFormLayout(Frame_Server);
    form->addRow(QStringLiteral("&Host or socket folder:"), Txt_Host);
    form->addRow(QStringLiteral("&Port:"), Txt_Port);
    form->addRow(QStringLiteral("&Database:"), Txt_Database);
    form->addRow(QStringLiteral("User &name:"), Txt_User);
    form->addRow(QStringLiteral("TLS &mode:"), Cmb_TLS);
    auto *test = new QHBoxLayout;
    test->addWidget(Cmd_Test);
    test->addWidget(lbl_Test, 1);
    form->addRow(test);
    auto *note = new QLabel(QStringLiteral("The password comes from ~/.pgpass (or is asked for once per run of "
                                           "Tarvik); it is never stored."),
                            Frame_Server);
    note->setWordWrap(true);
    // The dialog's font is bold and the labels inherit it; the note goes back to normal weight.
    note->setFont(QFont(note->font().family(), note->font().pointSize(), QFont::Normal));
    form->addRow(note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_Update);
    buttons->addWidget(cmd_Exit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addLayout(options);
    layout->addWidget(panel);
    layout->addWidget(Frame_Server);
    layout->addLayout(buttons);
    resize(620, 380);

    // The folder model reads lazily: show the folder again once its parents are read.
    connect(m_dirModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
        // A loaded folder matters when the path of m_folder begins with it. With m_folder at
        // /home/a/data, the loading of /home/a lets revealFolder open the tree one level further,
        // while the loading of /tmp is ignored.
        if (m_folder.startsWith(path))
            revealFolder();
    });
    // Leaving the tree sends no signal of its own, so eventFilter watches for its FocusOut.
    dirList->installEventFilter(this);
    connect(drvList, &QComboBox::activated, this, &WinSeek::drvList_Change);
    connect(dirList, &QTreeView::clicked, this, &WinSeek::dirList_Change);
    connect(dirList, &QTreeView::activated, this, &WinSeek::dirList_Change);
    connect(filList, &QListView::clicked, this, &WinSeek::filList_Click);
    connect(Cmd_Update, &QPushButton::clicked, this, &WinSeek::Cmd_Update_Click);
    connect(cmd_Exit, &QPushButton::clicked, this, &WinSeek::cmd_Exit_Click);
    connect(Option_File, &QRadioButton::clicked, this, &WinSeek::Option_Click);
    connect(Option_Server, &QRadioButton::clicked, this, &WinSeek::Option_Click);
    connect(Cmd_Test, &QPushButton::clicked, this, &WinSeek::Cmd_Test_Click);
    // Last, because it fills the controls made above and finds the file panel by name. The signals
    // connected above stay quiet meanwhile: setText, setCurrentIndex and setChecked do not emit
    // textEdited, activated or clicked.
    Form_Load();
}

// Sets the starting state: the program's current folder in the file half, the linked server in the
// other, and the half that matches the link. It runs once, from the constructor, so a dialog that
// is hidden and shown again keeps what it held.
void WinSeek::Form_Load()
{
    m_fileModel->setNameFilters({DataFileName});
    cmd_Exit->setText(QStringLiteral("&Cancel"));
    Cmd_Update->setEnabled(false);
    setFolder(QDir::currentPath());
    // A local file linked to a server shows that server's settings.
    ServerConnection::Settings linked;
    SharedData::serverLink(m_ctx.db.Main_Database, linked);
    Txt_Host->setText(linked.value(QStringLiteral("host")));
    Txt_Port->setText(linked.value(QStringLiteral("port")));
    Txt_Database->setText(linked.value(QStringLiteral("dbname")));
    Txt_User->setText(linked.value(QStringLiteral("user")));
    // findText gives -1 for a mode that is not in the list, which includes a link without one;
    // that becomes entry 0, "prefer".
    const int tls = Cmb_TLS->findText(linked.value(QStringLiteral("sslmode")));
    Cmb_TLS->setCurrentIndex(tls < 0 ? 0 : tls);
    (linked.isEmpty() ? Option_File : Option_Server)->setChecked(true);
    // setChecked does not emit clicked, so the half to show is set by this direct call.
    Option_Click();
}

// Shows the half of the chosen option and sets Cmd_Update by that half's own rule: a server needs
// a database name, while host, port and user may stay blank; a file needs a selected name. The
// test result is cleared because it spoke of the fields as they were before.
void WinSeek::Option_Click()
{
    const bool server = Option_Server->isChecked();
    // The file panel is a local variable of the constructor and is found by its object name. The
    // two strings must stay equal: findChild gives null when nothing matches, and the call would
    // go through that null.
    findChild<QFrame *>(QStringLiteral("Picture1"))->setVisible(!server);
    Frame_Server->setVisible(server);
    lbl_Test->clear();
    Cmd_Update->setEnabled(server ? !Txt_Database->text().trimmed().isEmpty() : !m_file.isEmpty());
}

// An edit makes the last test result out of date. It also turns Cmd_Update on again after a
// successful update has turned it off.
void WinSeek::Server_Change()
{
    lbl_Test->clear();
    Cmd_Update->setEnabled(!Txt_Database->text().trimmed().isEmpty());
}

ServerConnection::Settings WinSeek::serverSettings() const
{
    ServerConnection::Settings s;
    // Starting from the stored link keeps settings that have no field in this dialog; the five
    // below then replace their own entries.
    SharedData::serverLink(m_ctx.db.Main_Database, s);
    s.set(QStringLiteral("host"), Txt_Host->text().trimmed());
    s.set(QStringLiteral("port"), Txt_Port->text().trimmed());
    s.set(QStringLiteral("dbname"), Txt_Database->text().trimmed());
    s.set(QStringLiteral("user"), Txt_User->text().trimmed());
    // The counterpart of the fallback in Form_Load: "prefer" is written as empty, and an empty
    // mode is shown as "prefer" the next time.
    s.set(QStringLiteral("sslmode"), Cmb_TLS->currentText() == QLatin1String("prefer") ? QString() : Cmb_TLS->currentText());
    return s;
}

// Tries the fields with a connection of its own and reports the result. Neither the stored link
// nor the program's server connection is touched, so a test can be made without closing any
// window.
void WinSeek::Cmd_Test_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QSqlDatabase probe;
    bool mayChange = false;
    const auto e = ServerLogin::open(this, serverSettings(), probe, mayChange);
    QApplication::restoreOverrideCursor();
    if (e) {
        lbl_Test->setText(QStringLiteral("Not connected: %1").arg(e->description));
        return;
    }
    // The name is read while the handle is still valid. removeDatabase wants no handle left on the
    // connection, so probe is emptied first; otherwise Qt warns that the connection is still in
    // use.
    const QString name = probe.connectionName();
    probe.close();
    probe = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    lbl_Test->setText(mayChange ? QStringLiteral("Connected: Tarvik data that you may read and change.")
                                : QStringLiteral("Connected: Tarvik data that you may read but not change."));
}

// Takes the server path of Cmd_Update_Click. The order carries the guarantee: windows closed,
// server tried, link written, and after that the program's own state changed. A refusal or failure
// at an earlier step leaves m_ctx as it was.
void WinSeek::updateServer()
{
    const ServerConnection::Settings settings = serverSettings();
    // closeDataWindows is false when the user keeps a window with unsaved changes; nothing has
    // been changed by then. Under a parent that is not frm_Main there are no such windows to ask.
    if (auto *main = qobject_cast<frm_Main *>(parentWidget()); main && !main->closeDataWindows())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QSqlDatabase server;
    bool mayChange = false;
    // The server is tried before anything changes: the old links stay when it fails.
    std::optional<Error> error = ServerLogin::open(this, settings, server, mayChange);
    if (!error)
        error = SharedData::linkServer(m_ctx.db.Main_Database, settings);
    QApplication::restoreOverrideCursor();
    if (error) {
        // The server may have been opened and the writing of the link have failed after it. That
        // connection is not going to be used, so it is closed and taken out of Qt's list, with its
        // last handle emptied before removeDatabase.
        if (server.isValid()) {
            const QString name = server.connectionName();
            server.close();
            server = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
        m_ctx.messages.inform(QStringLiteral("The connection was not updated: %1").arg(error->description),
                              QStringLiteral("Database Connection"), Messages::Icon::Exclamation);
        return;
    }
    // The old server connection is ended before the new handle takes its place in Data_Server,
    // while it can still be reached through m_ctx.
    ServerLogin::disconnect(m_ctx);
    m_ctx.db.Data_Server = server;
    m_ctx.g.Data_Read_Only = !mayChange;
    // Results at hand were worked out from the old master data. The flag goes up before the
    // notice, because the main window's answer to the notice reads it.
    m_ctx.g.Recalc_Needed = true;
    m_ctx.g.dataEvents.raise();
    // The update is done and can no longer be cancelled, so the button's text changes. It takes
    // the focus before Cmd_Update, which was just clicked, is disabled.
    cmd_Exit->setText(QStringLiteral("Close"));
    cmd_Exit->setFocus();
    Cmd_Update->setEnabled(false);
}

// Stores the folder as a clean absolute path, for example /data/../srv/ as /srv. eventFilter and
// the directoryLoaded handler compare m_folder as text and rely on that form. The selected file
// belonged to the old folder, so m_file is cleared and the update is off until a file is chosen.
void WinSeek::setFolder(const QString &folder)
{
    m_folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    m_file.clear();
    revealFolder();
    // setRootPath starts the reading of the folder and returns its index, which becomes the top of
    // the file list.
    filList->setRootIndex(m_fileModel->setRootPath(m_folder));
    filList->clearSelection();
    Cmd_Update->setEnabled(false);
}

void WinSeek::revealFolder()
{
    // Open the tree down to the folder, as a folder list shows its path.
    const QModelIndex dirIndex = m_dirModel->index(m_folder);
    // Expands from the folder upwards to the top. A folder the model does not know gives an
    // invalid index and the loop does not run; directoryLoaded calls this again as the parents
    // arrive.
    for (QModelIndex up = dirIndex; up.isValid(); up = up.parent())
        dirList->expand(up);
    dirList->setCurrentIndex(dirIndex);
    dirList->scrollTo(dirIndex, QAbstractItemView::PositionAtCenter);
}

void WinSeek::selectFile(const QString &name)
{
    const QString path = QDir(m_folder).filePath(name);
    const QModelIndex index = m_fileModel->index(path);
    if (index.isValid())
        filList->setCurrentIndex(index);
    // The name is kept even when the model has no index for it. filList_Click replaces m_file just
    // from a valid current index, and then sets the button.
    m_file = name;
    filList_Click();
}

void WinSeek::drvList_Change()
{
    const QString drive = QDir::fromNativeSeparators(drvList->currentText());
    if (!QFileInfo(drive).isReadable()) {
        // Back to the drive of the folder shown.
        const QString root = QStorageInfo(m_folder).rootPath();
        // findText gives -1 when the root is not among the entries, and qMax turns that into the
        // first one. setCurrentIndex does not emit activated, so this does not call the slot
        // again.
        drvList->setCurrentIndex(qMax(0, drvList->findText(QDir::toNativeSeparators(root))));
        return;
    }
    setFolder(drive);
}

bool WinSeek::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dirList && event->type() == QEvent::FocusOut) {
        const QString path = m_dirModel->filePath(dirList->currentIndex());
        // Without the comparison a mere change of focus would go through setFolder, which clears
        // the selected file: clicking a file and then Update would lose the choice.
        if (!path.isEmpty() && QDir::cleanPath(path) != m_folder)
            dirList_Change();
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the tree's current index instead of a signal's argument, so that a click, an activation
// and eventFilter can share it. An invalid index gives an empty path and is ignored.
void WinSeek::dirList_Change()
{
    const QString path = m_dirModel->filePath(dirList->currentIndex());
    if (!path.isEmpty())
        setFolder(path);
}

void WinSeek::filList_Click()
{
    const QModelIndex index = filList->currentIndex();
    if (index.isValid())
        m_file = m_fileModel->fileName(index);
    Cmd_Update->setEnabled(!m_file.isEmpty());
}

void WinSeek::Cmd_Update_Click()
{
    if (Option_Server->isChecked()) {
        updateServer();
        return;
    }
    QStringList names;
    if (auto e = Database::linkedTables(m_ctx.db.Main_Database, names)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return;
    }
    // Without linked tables there is nothing to point at the chosen file, so the update ends
    // before any window is closed.
    if (names.isEmpty()) {
        m_ctx.messages.plain(QStringLiteral(" There are no records in table Linked_tables"));
        return;
    }
    // The data windows show rows of the old file: they close first, through their question.
    if (auto *main = qobject_cast<frm_Main *>(parentWidget()); main && !main->closeDataWindows())
        return;
    const QString dataPath = QDir(m_folder).filePath(m_file);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto error = Database::relink(m_ctx.db.Main_Database, dataPath);
    QApplication::restoreOverrideCursor();
    if (error) {
        // Checked before anything changes, and written in one transaction: the old links stay.
        m_ctx.messages.inform(QStringLiteral("The connection was not updated: %1").arg(error->description),
                              QStringLiteral("Database Connection"), Messages::Icon::Exclamation);
        return;
    }
    // The master data are the file's now, no longer a server's.
    ServerLogin::disconnect(m_ctx);
    m_ctx.g.Recalc_Needed = true;
    m_ctx.g.dataEvents.raise();
    cmd_Exit->setText(QStringLiteral("Close"));
    cmd_Exit->setFocus();
    // Off until the user makes another choice: a file, an option or an edited server field turns
    // it on again.
    Cmd_Update->setEnabled(false);
}

// Cancel and Close end alike, with Accepted, so the result does not tell whether an update took
// place. done also emits finished, on which the main window checks the links again.
void WinSeek::cmd_Exit_Click()
{
    done(QDialog::Accepted);
}

} // namespace tarvik
