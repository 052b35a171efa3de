#pragma once

#include <QDate>
#include <QDateTime>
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
    // The calendar year of the system date, read afresh; cheap enough to ask per row (the
    // local year's bounds are kept, the time itself is read at every call).
    int currentYear() const
    {
        if (m_pinnedYear)
            return *m_pinnedYear;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now < m_yearBegins || now >= m_yearEnds) {
            const int year = QDate::currentDate().year();
            m_yearBegins = QDateTime(QDate(year, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
            m_yearEnds = QDateTime(QDate(year + 1, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
            m_year = year;
        }
        return m_year;
    }
    void pinYear(int year) { m_pinnedYear = year; }
    void unpin() { m_pinnedYear.reset(); }

private:
    std::optional<int> m_pinnedYear;
    mutable qint64 m_yearBegins = 0;
    mutable qint64 m_yearEnds = 0;
    mutable int m_year = 0;
};

} // namespace tarvik
