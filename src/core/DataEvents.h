#pragma once

#include "RowChange.h"

#include <QObject>

#include <optional>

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
    // A change to the master data that Undo can take back; nothing when the rows stayed.
    void record(const std::optional<RowChange> &change)
    {
        if (change)
            emit changeRecorded(*change);
    }

signals:
    void dataChanged();
    void stateChanged();
    void changeRecorded(const tarvik::RowChange &change);
};

} // namespace tarvik
