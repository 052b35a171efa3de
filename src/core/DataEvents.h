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
    DataEvents() = default;
    // A copy of the state is a copy of its values: it gets a notifier of its own, and an
    // assignment keeps the listeners of the one assigned to.
    DataEvents(const DataEvents &) : QObject() {}
    DataEvents &operator=(const DataEvents &) { return *this; }

    void raise() { emit dataChanged(); }
    // The unit, the analysis period or the number format in force changed: no data did.
    void raiseState() { emit stateChanged(); }

signals:
    void dataChanged();
    void stateChanged();
};

} // namespace tarvik
