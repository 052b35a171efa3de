#pragma once

#include "core/Context.h"
#include "store/ServerConnection.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLineEdit;
class QRadioButton;
class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QTreeView;

namespace tarvik {

// Locates the data file, or names the server database of shared master data, and points
// every linked table of the local file at it.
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
    // Where the master data are: a data file (the lists above) or a server database.
    QRadioButton *Option_File = nullptr;
    QRadioButton *Option_Server = nullptr;
    QFrame *Frame_Server = nullptr;
    QLineEdit *Txt_Host = nullptr; // a host name or a socket folder
    QLineEdit *Txt_Port = nullptr;
    QLineEdit *Txt_Database = nullptr;
    QLineEdit *Txt_User = nullptr;
    QComboBox *Cmb_TLS = nullptr; // libpq's sslmode
    QPushButton *Cmd_Test = nullptr;
    QLabel *lbl_Test = nullptr;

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
    void Option_Click();
    void Server_Change();
    void Cmd_Test_Click();

protected:
    // The folder list losing the focus opens the folder highlighted in it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void revealFolder();
    // The server settings the fields give, over those of the link in force.
    ServerConnection::Settings serverSettings() const;
    void updateServer();

    Context &m_ctx;
    QFileSystemModel *m_dirModel = nullptr;
    QFileSystemModel *m_fileModel = nullptr;
    QString m_folder;
    QString m_file;
};

} // namespace tarvik
