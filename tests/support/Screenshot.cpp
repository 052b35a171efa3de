/*
 * Grabs a widget into a PNG file only when an environment variable names a folder, so ordinary
 * runs write nothing.
 */
#include "Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace tarvik::test {

void screenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    w->show();
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace tarvik::test
