#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace tarvik {

// The record navigator of a data-bound window: first, previous, caption, next, last. It only
// asks for a position; the window moves its current row and tells the navigator where it is.
class RecordNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit RecordNavigator(QWidget *parent = nullptr);

    // `position` is -1 when no row is current.
    void setPosition(int position, int count);
    int position() const { return m_position; }
    int count() const { return m_count; }
    QString caption() const;

    QToolButton *first() const { return m_first; }
    QToolButton *previous() const { return m_previous; }
    QToolButton *next() const { return m_next; }
    QToolButton *last() const { return m_last; }

signals:
    void positionRequested(int position);

private:
    void request(int position);
    void applyState();

    QToolButton *m_first = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
    QLabel *m_caption = nullptr;
    int m_position = -1;
    int m_count = 0;
};

} // namespace tarvik
