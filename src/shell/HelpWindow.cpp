/*
 * Finds the compiled help collection, opens it with Qt's help engine and shows its pages beside
 * contents, index and search tabs. findCollection gives the path for open, which makes the window
 * only when the engine holds this program's namespace. Contents, index, search results and
 * showPage lead to showUrl, which sets the browser's source. HelpBrowser then fetches the bytes
 * from the engine, and the change of source has markCurrentPage select the matching contents
 * entry.
 */
#include "HelpWindow.h"

#include "store/WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Serves both as the host part of a page's URL and as the name open looks for among the registered
// documentations, so it has to equal the namespace compiled into Tarvik.qch.
const QString Namespace = QStringLiteral("tarvik.help");

// Which page explains which window, by the window's object name.
const struct
{
    const char *window;
    const char *page;
} Topics[] = {
    {"frm_Main", "index.html"},
    {"frm_Cash_Flow", "cash_flow_report.html"},
    {"frm_Cash_Flow_Report", "report_window.html"},
    {"frm_OCF_OCFD", "ocf_ocfd.html"},
    {"frm_NPV_Development", "npv_development.html"},
    {"frm_sil", "ledger.html"},
    {"frm_SIL_Report", "report_window.html"},
    {"frm_Categorized_OCFD", "categorized_ocfd.html"},
    {"frm_Strategic_Investments", "strategic_investments.html"},
    {"frm_Value_Drivers", "value_drivers.html"},
    {"frm_CVA_VD_BM_Report", "report_window.html"},
    {"frm_Margins", "margins.html"},
    {"frm_Real_Sales", "real_sales.html"},
    {"FRM_Value_Creation", "value_creation.html"},
    {"frm_Value_Creation_BM_Report", "report_window.html"},
    {"Frm_Value_Simulation", "value_simulation.html"},
    {"Frm_Benchmarking", "benchmarking.html"},
    {"Frm_Value_Boxes", "benchmarking.html"},
    {"frm_Business_Units", "business_units.html"},
    {"Frm_Select_Business_Units", "business_units.html"},
    {"frm_Investment_Data", "investment_data.html"},
    {"frm_Cash_Flow_Data", "cash_flow_data.html"},
    {"Frm_Import_Cash_Flow", "cash_flow_data.html"},
    {"Frm_CPI", "cpi.html"},
    {"Frm_Currency", "currency.html"},
    {"Frm_Select_Period", "period.html"},
    {"Frm_Format_Options", "number_format.html"},
    {"WinSeek", "database_connection.html"},
    {"frm_About", "about.html"},
    {"frm_System_Info", "about.html"},
    {"Frm_Export_Chart", "export.html"},
    {"Benchmark_Progress", "benchmarking.html"},
    {"frm_Help", "index.html"},
};

// Shows the pages of the collection, which live inside Tarvik.qch rather than on disk.
class HelpBrowser : public QTextBrowser
{
public:
    HelpBrowser(QHelpEngine *engine, QWidget *parent)
        : QTextBrowser(parent)
        , m_engine(engine)
    {
    }

    // The browser calls this for pages and for the images and style sheets they name; qthelp
    // addresses are answered from the engine, other schemes by the base class.
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (name.scheme() == QLatin1String("qthelp"))
            return m_engine->fileData(name);
        return QTextBrowser::loadResource(type, name);
    }

private:
    QHelpEngine *m_engine;
};

} // namespace

const QString HelpWindow::CollectionFile = QStringLiteral("Tarvik.qhc");
const QString HelpWindow::DocumentFile = QStringLiteral("Tarvik.qch");

// A static inside a function, so supportDirs() runs at first use rather than during program
// start-up; the returned reference lets setFallbackFolders replace the list.
static QStringList &fallbackFolders()
{
    static QStringList folders = WorkingFolder::supportDirs();
    return folders;
}

void HelpWindow::setFallbackFolders(const QStringList &folders)
{
    fallbackFolders() = folders;
}

QString HelpWindow::findCollection(QString &searched)
{
    searched = QDir::current().absoluteFilePath(CollectionFile);
    const QStringList folders = QStringList{QDir::currentPath()} + fallbackFolders();
    for (const QString &folder : folders) {
        const QDir dir(folder);
        // Both files must lie in the same folder: one holding only Tarvik.qhc is passed over and
        // the next is tried.
        if (QFileInfo::exists(dir.filePath(CollectionFile)) && QFileInfo::exists(dir.filePath(DocumentFile)))
            return dir.absoluteFilePath(CollectionFile);
    }
    return {};
}

// Names are compared exactly, case included: frm_sil gives ledger.html, while Frm_Sil would fall
// through to index.html.
QString HelpWindow::pageFor(const QString &objectName)
{
    for (const auto &t : Topics)
        if (objectName == QLatin1String(t.window))
            return QString::fromLatin1(t.page);
    return QStringLiteral("index.html");
}

// For cpi.html the result is the qthelp scheme, the namespace as host, then doc/cpi.html.
QUrl HelpWindow::urlOf(const QString &page)
{
    return QUrl(QStringLiteral("qthelp://%1/doc/%2").arg(Namespace, page));
}

HelpWindow *HelpWindow::open(const QString &collectionPath, QString &error, QWidget *parent)
{
    QString path = collectionPath;
    // The engine writes into its collection and keeps its search index beside it: only the
    // working folder's own copy is used in place; the installed one (or the build tree's) is
    // used from a copy of our own, so that it stays as shipped.
    const QString folder = QFileInfo(path).absoluteDir().canonicalPath();
    // Canonical paths resolve symbolic links, so the working folder is recognised under another
    // name too; a read-only working folder also goes by way of the copy.
    if (folder != QDir::current().canonicalPath() || !QFileInfo(folder).isWritable()) {
        const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/help"));
        QDir().mkpath(cache.path());
        const QDir from = QFileInfo(path).absoluteDir();
        for (const QString &name : {CollectionFile, DocumentFile}) {
            // QFile::copy does not overwrite an existing file, so the last copy has to go first
            // for an updated collection to take effect.
            QFile::remove(cache.filePath(name));
            QFile::copy(from.filePath(name), cache.filePath(name));
            // The copy takes over the permissions of its source, which may be read-only, and the
            // engine has to write here.
            QFile::setPermissions(cache.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        }
        path = cache.filePath(CollectionFile);
    }
    auto *engine = new QHelpEngine(path);
    // Setup can succeed on a collection in which this documentation is not registered; the engine
    // may then have no error text, and the fixed one is used.
    if (!engine->setupData() || !engine->registeredDocumentations().contains(Namespace)) {
        error = engine->error().isEmpty() ? QStringLiteral("it holds no Tarvik help") : engine->error();
        delete engine;
        return nullptr;
    }
    return new HelpWindow(engine, parent);
}

HelpWindow::HelpWindow(QHelpEngine *engine, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_engine(engine)
{
    // open makes the engine without a parent so that it can delete it on failure; from here on the
    // window frees it.
    m_engine->setParent(this);
    setObjectName(QStringLiteral("frm_Help"));
    setWindowTitle(QStringLiteral("Tarvik Help"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(m_engine->contentWidget(), tr("Contents"));

    auto *indexPage = new QWidget(this);
    m_indexFilter = new QLineEdit(indexPage);
    m_indexFilter->setObjectName(QStringLiteral("Txt_Index"));
    m_indexFilter->setPlaceholderText(tr("Look for a keyword"));
    auto *indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(0, 4, 0, 0);
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(m_engine->indexWidget(), 1);
    m_tabs->addTab(indexPage, tr("Index"));

    QHelpSearchEngine *searchEngine = m_engine->searchEngine();
    auto *searchPage = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(0, 4, 0, 0);
    searchLayout->addWidget(searchEngine->queryWidget());
    searchLayout->addWidget(searchEngine->resultWidget(), 1);
    m_tabs->addTab(searchPage, tr("Search"));

    m_browser = new HelpBrowser(m_engine, this);
    m_browser->setObjectName(QStringLiteral("browser"));
    // A clicked link loads in this browser and fires sourceChanged just as showUrl does; external
    // links are not passed to the system's browser.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);

    auto *split = new QSplitter(this);
    split->addWidget(m_tabs);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 700});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(split);
    resize(1000, 700);

    connect(m_engine->contentWidget(), &QHelpContentWidget::linkActivated, this, &HelpWindow::showUrl);
    // One click on an entry opens its page, as in a web browser's list of pages.
    connect(m_engine->contentWidget(), &QTreeView::clicked, this, [this](const QModelIndex &index) {
        // contentItemAt gives null for an index without an item, and a heading may have no page of
        // its own.
        if (const QHelpContentItem *item = m_engine->contentModel()->contentItemAt(index); item && item->url().isValid())
            showUrl(item->url());
    });
    connect(m_engine->indexWidget(), &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink &link, const QString &) { showUrl(link.url); });
    // Sent when a keyword leads to several pages; the first is shown without offering a choice.
    connect(m_engine->indexWidget(), &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink> &links, const QString &) {
                if (!links.isEmpty())
                    showUrl(links.constFirst().url);
            });
    connect(m_indexFilter, &QLineEdit::textChanged, m_engine->indexWidget(),
            [this](const QString &text) { m_engine->indexWidget()->filterIndices(text); });
    connect(m_indexFilter, &QLineEdit::returnPressed, m_engine->indexWidget(), &QHelpIndexWidget::activateCurrentItem);
    connect(searchEngine->queryWidget(), &QHelpSearchQueryWidget::search, this,
            [searchEngine] { searchEngine->search(searchEngine->queryWidget()->searchInput()); });
    connect(searchEngine->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this, &HelpWindow::showUrl);
    // The contents follow the page shown, also when the page was opened (F1) before the tree
    // was built.
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::markCurrentPage);

    // The pages are few: the whole tree shows open.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, this, [this] {
        // The contents are built in the background; a markCurrentPage call before this signal
        // finds no entry, so it is repeated for the page now shown.
        m_engine->contentWidget()->expandAll();
        markCurrentPage(m_browser->source());
    });
    searchEngine->reindexDocumentation();
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::markCurrentPage(const QUrl &url)
{
    QUrl page = url;
    // A jump to a section, such as cpi.html#rates, is looked up as cpi.html.
    page.setFragment(QString());
    const QModelIndex i = m_engine->contentWidget()->indexOf(page);
    if (!i.isValid())
        return;
    // Moving the current entry sends neither clicked nor linkActivated, so this does not load the
    // page again.
    m_engine->contentWidget()->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    m_engine->contentWidget()->scrollTo(i);
}

QUrl HelpWindow::currentUrl() const
{
    return m_browser->source();
}

void HelpWindow::showPage(const QString &page)
{
    showUrl(urlOf(page));
}

void HelpWindow::showUrl(const QUrl &url)
{
    m_browser->setSource(url);
}

void HelpWindow::search(const QString &text)
{
    // Tab 2 is Search by the order of the addTab calls in the constructor.
    m_tabs->setCurrentIndex(2);
    // This only fills the input field; the next call starts the search itself.
    m_engine->searchEngine()->queryWidget()->setSearchInput(text);
    m_engine->searchEngine()->search(text);
}

} // namespace tarvik
