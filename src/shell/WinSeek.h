#pragma once

#include "core/Context.h"

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QTreeView;

namespace tarvik {

// Locates the data file and points every linked table of the local file at it.
class WinSeek : public QDialog
{
    Q_OBJECT
public:
    explicit WinSeek(Context &ctx, QWidget *parent = nullptr);

    QLabel *lblCriteria = nullptr;
    QListView *filList = nullptr;
    QTreeView *dirList = nullptr;
    QComboBox *drvList = nullptr;
    QPushButton *Cmd_Update = nullptr;
    QPushButton *cmd_Exit = nullptr;

    // The folder the folder list shows, and the file selected in the file list.
    QString currentFolder() const { return m_folder; }
    QString selectedFile() const { return m_file; }
    // Shows `folder` in the folder and file lists, as a click in the folder list does.
    void setFolder(const QString &folder);
    // Selects `name` in the file list, as a click on it does.
    void selectFile(const QString &name);

public slots:
    void drvList_Change();
    void dirList_Change();
    void filList_Click();
    void Cmd_Update_Click();
    void cmd_Exit_Click();

protected:
    // The folder list losing the focus opens the folder highlighted in it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void revealFolder();

    Context &m_ctx;
    QFileSystemModel *m_dirModel = nullptr;
    QFileSystemModel *m_fileModel = nullptr;
    QString m_folder;
    QString m_file;
};

} // namespace tarvik
