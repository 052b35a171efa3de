#pragma once

#include <QDate>
#include <optional>

namespace tarvik {

// The system date, read afresh at every call; tests and the CLI pin the year.
class Clock
{
public:
    QDate today() const
    {
        const QDate now = QDate::currentDate();
        if (!m_pinnedYear)
            return now;
        return QDate(*m_pinnedYear, now.month(), qMin(now.day(), 28));
    }
    int currentYear() const { return today().year(); }
    void pinYear(int year) { m_pinnedYear = year; }
    void unpin() { m_pinnedYear.reset(); }

private:
    std::optional<int> m_pinnedYear;
};

} // namespace tarvik
