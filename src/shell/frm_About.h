/*
 * Declares the about box, with labels and buttons open to outside code, and the version text it
 * shares with the splash window.
 */
#pragma once

#include "core/Context.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace tarvik {

QString versionText();   // "Version 2.0.1"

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
