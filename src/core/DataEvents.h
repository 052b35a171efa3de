#pragma once

#include <QObject>

namespace tarvik {

// The one notice that the data behind the results changed: a save of master data, a CPI or
// currency change, a relink, another unit chosen. The shell answers it (recalculate, then
// refresh or close the open view); the save paths only raise it.
class DataEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void raise() { emit dataChanged(); }

signals:
    void dataChanged();
};

} // namespace tarvik
