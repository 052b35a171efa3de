#pragma once

#include <QWidget>

class QLabel;

namespace tarvik {

// The start-up window: logo, title, version and platform caption; any key closes it.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

    QLabel *lblProductName = nullptr;
    QLabel *lblversion = nullptr;
    QLabel *lblPlatform = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

} // namespace tarvik
