/*
 * Shows the program's version in an About box and, on request, the technical facts of the
 * installation in a second window. The facts are put together as plain text by systemInfoText from
 * Qt, the current folder and the open database; frm_System_Info takes that text once, when it is
 * made, and offers it for copying. versionText supplies the version caption here and on the
 * start-up window.
 */
#include "frm_About.h"

#include "store/Connections.h"
#include "store/SystemFacts.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace tarvik {

// The numbers are written in this line. systemInfoText shows TARVIK_VERSION instead, so the two
// captions have separate sources.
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
    // The dialog takes the size its layout asks for and cannot be resized, so a longer text widens
    // it without further code.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frm_About::cmdSysInfo_Click);
}

// Puts the facts together anew at each call. A database that is closed or cannot be read becomes a
// line of the text and not a failure, so that the other facts can still be copied.
QString systemInfoText(Context &ctx)
{
    QStringList lines;
    lines << QStringLiteral("Tarvik %1").arg(QStringLiteral(TARVIK_VERSION));
    // qVersion is the library running now, QT_VERSION_STR the one compiled against; with a shared
    // Qt they can differ.
    lines << QStringLiteral("Qt %1 (built with %2)").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
    lines << QStringLiteral("Operating system: %1 (%2 %3, %4)")
                 .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                      QSysInfo::currentCpuArchitecture());
    lines << QStringLiteral("Working folder: %1").arg(QDir::toNativeSeparators(QDir::currentPath()));
    StoreFacts facts;
    const QSqlDatabase &db = ctx.db.Main_Database;
    if (!db.isValid() || !db.isOpen()) {
        lines << QStringLiteral("Local file: not open");
    } else if (auto e = storeFacts(db, facts)) {
        lines << QStringLiteral("Database files: cannot be read (%1 %2)").arg(e->number).arg(e->description);
    } else {
        lines << QStringLiteral("SQLite %1").arg(facts.sqliteVersion);
        // "main" is SQLite's name for the database a connection was opened on; any other schema is
        // an attached file and is labelled as the data file.
        for (const DatabaseFile &f : std::as_const(facts.files))
            lines << QStringLiteral("%1: %2 (schema %3)")
                         .arg(f.schema == QLatin1String("main") ? QStringLiteral("Local file") : QStringLiteral("Data file"),
                              QDir::toNativeSeparators(f.path))
                         .arg(f.schemaVersion);
    }
    return lines.join(QLatin1Char('\n'));
}

frm_System_Info::frm_System_Info(Context &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frm_System_Info"));
    setWindowTitle(QStringLiteral("System Information"));
    txtInfo = new QPlainTextEdit(systemInfoText(ctx), this);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    txtInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics metrics(txtInfo->font());
    int widest = 0;
    // Measures the widest line so that the window opens without a horizontal scroll bar where it
    // can. A widest line of 620 pixels gives a minimum width of 660; one of 1500 is held at 1000
    // and has to be scrolled, since wrapping is off. The height is ten lines.
    for (const QString &line : txtInfo->toPlainText().split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    txtInfo->setMinimumSize(qMin(widest + 40, 1000), metrics.lineSpacing() * 10);
    cmdCopy = new QPushButton(QStringLiteral("&Copy"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(txtInfo);
    layout->addLayout(buttons);
    connect(cmdCopy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(txtInfo->toPlainText()); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Makes a new window at each click, so its text is from that moment. It deletes itself on closing,
// and as a child of this box it goes with the box at the latest.
void frm_About::cmdSysInfo_Click()
{
    auto *info = new frm_System_Info(m_ctx, this);
    info->setAttribute(Qt::WA_DeleteOnClose);
    info->show();
    info->raise();
    info->activateWindow();
}

} // namespace tarvik
