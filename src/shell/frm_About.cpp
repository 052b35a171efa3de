/*
 * Shows the program's title, version and legal line in a fixed-size dialog, and supplies the
 * version text that the splash window shows too. OK ends the dialog, while the other button starts
 * an external tool and leaves the dialog open.
 */
#include "frm_About.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tarvik {

// Both the splash window and the about box take their text from here; the sample text in the
// header's comment has to be changed along with the numbers.
QString versionText()
{
    return QStringLiteral("Version %1.%2.%3").arg(2).arg(0).arg(1);
}

frm_About::frm_About(Context &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx)
{
    setObjectName(QStringLiteral("frm_About"));
    const QString title = Messages::applicationTitle();
    setWindowTitle(QStringLiteral("About ") + title);
    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/tarvik/tarvik.png")).pixmap(48, 48));
    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = new QLabel(versionText(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto *description = new QLabel(QStringLiteral("Cash Value Added analysis of business units."), this);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto *legal = new QLabel(QStringLiteral("Copyright \u00A9 the Tarvik developers. All rights reserved."), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));

    auto *head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addWidget(description);
    head->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(legal, 1);
    auto *column = new QVBoxLayout;
    column->addWidget(cmdOK);
    column->addWidget(cmdSysInfo);
    buttons->addLayout(column);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(line);
    layout->addLayout(buttons);
    // The dialog takes the layout's size hint as its size, so the user cannot resize it and a
    // longer label makes it grow by itself.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frm_About::cmdSysInfo_Click);
}

// Tries the tools in the order listed and stops at the first that starts. One that is not found,
// or is found but does not start, passes the turn to the next; the message appears after the last
// has failed.
void frm_About::cmdSysInfo_Click()
{
    // The desktop's own system information tool, where one is installed.
    for (const char *tool : {"kinfocenter", "gnome-system-monitor", "hardinfo"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return;
    }
    m_ctx.messages.plain(QStringLiteral("System Information Is Unavailable At This Time"));
}

} // namespace tarvik
