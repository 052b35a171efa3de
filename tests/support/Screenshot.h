#pragma once

#include <QString>

class QWidget;

namespace tarvik::test {

// Saves a picture of `w` as NAME.png in the folder named by TARVIK_SCREENSHOT_DIR, when set;
// for looking at windows while working on them (run the test under xvfb-run).
void screenshot(QWidget *w, const QString &name);

} // namespace tarvik::test
