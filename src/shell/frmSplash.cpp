/*
 * Builds the frameless start-up window in the palette's tool tip colours and centres it on the
 * primary screen.
 */
#include "frmSplash.h"

#include "frm_About.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSysInfo>
#include <QVBoxLayout>

namespace tarvik {

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Background and text colour are taken as a pair, so that the text stays readable in a dark or
    // light theme.
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::ToolTipText));
    setPalette(pal);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(QIcon(QStringLiteral(":/tarvik/tarvik.png")).pixmap(96, 96));
    lblProductName = new QLabel(this);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    lblProductName->setText(QStringLiteral("Tarvik"));
    QFont big = lblProductName->font();
    big.setPointSizeF(big.pointSizeF() * 2.4);
    big.setBold(true);
    lblProductName->setFont(big);
    lblversion = new QLabel(versionText(), this);
    lblversion->setObjectName(QStringLiteral("lblversion"));
    lblPlatform = new QLabel(QSysInfo::prettyProductName(), this);
    lblPlatform->setObjectName(QStringLiteral("lblPlatform"));
    auto *texts = new QVBoxLayout;
    texts->addWidget(lblProductName);
    texts->addWidget(lblversion);
    texts->addWidget(lblPlatform);
    texts->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 24, 32, 24);
    layout->addWidget(logo, 0, Qt::AlignTop);
    layout->addSpacing(16);
    layout->addLayout(texts);
    // The size must be final before the window is centred from its own rect. With 1920 by 1040
    // pixels available and a window of 400 by 200, the centres (959, 519) and (199, 99) put its
    // corner at (760, 420). Without a screen it is not moved.
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmSplash::keyPressEvent(QKeyEvent *e)
{
    // Accepting the event keeps the key from travelling on to a parent widget.
    e->accept();
    close();
}

} // namespace tarvik
