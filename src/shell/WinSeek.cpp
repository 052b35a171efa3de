#include "WinSeek.h"

#include "frm_Main.h"

#include "store/Database.h"
#include "store/Sql.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFrame>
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
    m_fileModel->setNameFilterDisables(false);
    filList = new QListView(panel);
    filList->setObjectName(QStringLiteral("filList"));
    filList->setModel(m_fileModel);

    m_dirModel = new QFileSystemModel(this);
    m_dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirModel->setRootPath(QString());
    dirList = new QTreeView(panel);
    dirList->setObjectName(QStringLiteral("dirList"));
    dirList->setModel(m_dirModel);
    dirList->setHeaderHidden(true);
    for (int c = 1; c < m_dirModel->columnCount(); ++c)
        dirList->hideColumn(c);

    drvList = new QComboBox(panel);
    drvList->setObjectName(QStringLiteral("drvList"));
    QStringList drives;
    for (const QFileInfo &d : QDir::drives())
        drives << QDir::toNativeSeparators(d.absoluteFilePath());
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
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_Update);
    buttons->addWidget(cmd_Exit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    resize(620, 380);

    // The folder model reads lazily: show the folder again once its parents are read.
    connect(m_dirModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
        if (m_folder.startsWith(path))
            revealFolder();
    });
    dirList->installEventFilter(this);
    connect(drvList, &QComboBox::activated, this, &WinSeek::drvList_Change);
    connect(dirList, &QTreeView::clicked, this, &WinSeek::dirList_Change);
    connect(dirList, &QTreeView::activated, this, &WinSeek::dirList_Change);
    connect(filList, &QListView::clicked, this, &WinSeek::filList_Click);
    connect(Cmd_Update, &QPushButton::clicked, this, &WinSeek::Cmd_Update_Click);
    connect(cmd_Exit, &QPushButton::clicked, this, &WinSeek::cmd_Exit_Click);
    Form_Load();
}

void WinSeek::Form_Load()
{
    m_fileModel->setNameFilters({DataFileName});
    cmd_Exit->setText(QStringLiteral("&Cancel"));
    Cmd_Update->setEnabled(false);
    setFolder(QDir::currentPath());
}

void WinSeek::setFolder(const QString &folder)
{
    m_folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    m_file.clear();
    revealFolder();
    filList->setRootIndex(m_fileModel->setRootPath(m_folder));
    filList->clearSelection();
    Cmd_Update->setEnabled(false);
}

void WinSeek::revealFolder()
{
    // Open the tree down to the folder, as a folder list shows its path.
    const QModelIndex dirIndex = m_dirModel->index(m_folder);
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
    m_file = name;
    filList_Click();
}

void WinSeek::drvList_Change()
{
    const QString drive = QDir::fromNativeSeparators(drvList->currentText());
    if (!QFileInfo(drive).isReadable()) {
        // Back to the drive of the folder shown.
        const QString root = QStorageInfo(m_folder).rootPath();
        drvList->setCurrentIndex(qMax(0, drvList->findText(QDir::toNativeSeparators(root))));
        return;
    }
    setFolder(drive);
}

bool WinSeek::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dirList && event->type() == QEvent::FocusOut) {
        const QString path = m_dirModel->filePath(dirList->currentIndex());
        if (!path.isEmpty() && QDir::cleanPath(path) != m_folder)
            dirList_Change();
    }
    return QDialog::eventFilter(watched, event);
}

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
    QStringList names;
    if (auto e = Database::linkedTables(m_ctx.g.Main_Database, names)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return;
    }
    if (names.isEmpty()) {
        m_ctx.messages.plain(QStringLiteral(" There are no records in table Linked_tables"));
        return;
    }
    // The data windows show rows of the old file: they close first, through their question.
    if (auto *main = qobject_cast<frm_Main *>(parentWidget()); main && !main->closeDataWindows())
        return;
    const QString dataPath = QDir(m_folder).filePath(m_file);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto error = Database::relink(m_ctx.g.Main_Database, dataPath);
    QApplication::restoreOverrideCursor();
    if (error) {
        // Checked before anything changes, and written in one transaction: the old links stay.
        m_ctx.messages.inform(QStringLiteral("The connection was not updated: %1").arg(error->description),
                              QStringLiteral("Database Connection"), Messages::Icon::Exclamation);
        return;
    }
    m_ctx.g.Recalc_Needed = true;
    m_ctx.g.dataEvents.raise();
    cmd_Exit->setText(QStringLiteral("Close"));
    cmd_Exit->setFocus();
    Cmd_Update->setEnabled(false);
}

void WinSeek::cmd_Exit_Click()
{
    done(QDialog::Accepted);
}

} // namespace tarvik
