#pragma once

#include "core/Context.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarvik {

QString versionText();   // "Version 2.0.1"

// What a bug report needs, one fact a line: the program's, Qt's and SQLite's versions, the
// operating system, the working folder, and each database file with its schema version.
QString systemInfoText(Context &ctx);

// About > System Info...: the facts of systemInfoText, with Copy for a mail or a bug report.
class frm_System_Info : public QDialog
{
    Q_OBJECT
public:
    explicit frm_System_Info(Context &ctx, QWidget *parent = nullptr);
    QPlainTextEdit *txtInfo = nullptr;
    QPushButton *cmdCopy = nullptr;
    QPushButton *cmdClose = nullptr;
};

class frm_About : public QDialog
{
    Q_OBJECT
public:
    explicit frm_About(Context &ctx, QWidget *parent = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;

public slots:
    void cmdSysInfo_Click();

private:
    Context &m_ctx;
};

} // namespace tarvik
