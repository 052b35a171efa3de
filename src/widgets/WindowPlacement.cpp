/*
 * Centres windows on the available area of their screen, at once or through an event filter that
 * waits for the first Show event and then removes itself.
 */
#include "WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tarvik {

void centerOnScreen(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Where the size hint is larger than the current size, the hint counts.
    const QSize size = window->size().expandedTo(window->sizeHint());
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

namespace {

class FirstShowCentering : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            centerOnScreen(static_cast<QWidget *>(watched));
            // Not deleted directly, because its own eventFilter() is still running.
            deleteLater();
        }
        return false;
    }
};

} // namespace

void centerOnFirstShow(QWidget *window)
{
    // The window owns the filter, which goes with it if it is never shown.
    if (window)
        window->installEventFilter(new FirstShowCentering(window));
}

} // namespace tarvik
