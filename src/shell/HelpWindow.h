#pragma once

#include <QUrl>
#include <QWidget>

class QHelpEngine;
class QLineEdit;
class QSplitter;
class QTabWidget;
class QTextBrowser;

namespace tarvik {

// The help: contents, keyword index and full-text search beside the page they lead to, over
// the compiled help collection (Tarvik.qhc and Tarvik.qch).
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    static const QString CollectionFile; // "Tarvik.qhc"
    static const QString DocumentFile;   // "Tarvik.qch"

    // Where the collection is read from: the working folder first, then the one that came with
    // the program. Empty when there is none; `searched` names the working folder's file.
    static QString findCollection(QString &searched);
    // The folders after the working folder; by default those of the support files.
    static void setFallbackFolders(const QStringList &folders);
    // The page that explains the window of `objectName`; the start page for any other.
    static QString pageFor(const QString &objectName);
    static QUrl urlOf(const QString &page);

    // Opens the collection; on failure `error` says why and no window is made.
    static HelpWindow *open(const QString &collectionPath, QString &error, QWidget *parent = nullptr);
    ~HelpWindow() override;

    QHelpEngine *engine() const { return m_engine; }
    QTextBrowser *browser() const { return m_browser; }
    QTabWidget *tabs() const { return m_tabs; }
    QUrl currentUrl() const;

public slots:
    void showPage(const QString &page);
    void showUrl(const QUrl &url);
    // Runs a full-text search as if typed into the search tab.
    void search(const QString &text);

private:
    // Selects the contents entry of the page `url`.
    void markCurrentPage(const QUrl &url);
    HelpWindow(QHelpEngine *engine, QWidget *parent);

    QHelpEngine *m_engine;
    QTabWidget *m_tabs = nullptr;
    QTextBrowser *m_browser = nullptr;
    QLineEdit *m_indexFilter = nullptr;
};

} // namespace tarvik
