/*
 * Turns button clicks into requested row positions and shows the position the window reports. A
 * click goes through request(), which clamps the position and emits positionRequested() but leaves
 * m_position alone; the display changes only when setPosition() is called, which stores position
 * and count and has applyState() update the caption and buttons. Positions count from 0, with -1
 * for no current row, while the caption counts from 1.
 */
#include "RecordNavigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tarvik {

namespace {

QToolButton *makeButton(QWidget *parent, const char *name, Qt::ArrowType arrow, const QString &text, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // A text takes the place of the arrow, so `arrow` has no effect then.
    if (text.isEmpty())
        b->setArrowType(arrow);
    else
        b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(false);
    return b;
}

} // namespace

RecordNavigator::RecordNavigator(QWidget *parent)
    : QWidget(parent)
{
    m_first = makeButton(this, "First", Qt::NoArrow, QStringLiteral("|<"), tr("First record"));
    m_previous = makeButton(this, "Previous", Qt::LeftArrow, QString(), tr("Previous record"));
    m_next = makeButton(this, "Next", Qt::RightArrow, QString(), tr("Next record"));
    m_last = makeButton(this, "Last", Qt::NoArrow, QStringLiteral(">|"), tr("Last record"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("Caption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShape(QFrame::StyledPanel);
    m_caption->setMinimumWidth(120);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_first);
    layout->addWidget(m_previous);
    layout->addWidget(m_caption, 1);
    layout->addWidget(m_next);
    layout->addWidget(m_last);
    connect(m_first, &QToolButton::clicked, this, [this] { request(0); });
    // Without a current row, m_position - 1 would be -2 and end up as the first row; with 5
    // records this asks for 4, the last. Next needs no such case, as -1 + 1 is 0.
    connect(m_previous, &QToolButton::clicked, this,
            [this] { request(m_position < 0 ? m_count - 1 : m_position - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { request(m_position + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { request(m_count - 1); });
    applyState();
}

void RecordNavigator::setPosition(int position, int count)
{
    m_count = qMax(0, count);
    // A position outside the rows counts as none: setPosition(7, 5) stores -1.
    m_position = position >= 0 && position < m_count ? position : -1;
    applyState();
}

QString RecordNavigator::caption() const
{
    return m_caption->text();
}

void RecordNavigator::request(int position)
{
    // With no rows the upper bound below would be -1, under the lower bound 0.
    if (m_count == 0)
        return;
    position = qBound(0, position, m_count - 1);
    if (position != m_position)
        emit positionRequested(position);
}

void RecordNavigator::applyState()
{
    // With no current row every button leads somewhere: "next" to the first row, "previous"
    // to the last.
    const bool any = m_count > 0;
    if (m_position >= 0)
        m_caption->setText(tr("Record %1 of %2").arg(m_position + 1).arg(m_count));
    else
        m_caption->setText(any ? tr("%1 records").arg(m_count) : tr("No records"));
    // A single record at position 0 disables all four buttons.
    m_first->setEnabled(any && m_position != 0);
    m_previous->setEnabled(any && m_position != 0);
    m_next->setEnabled(any && m_position != m_count - 1);
    m_last->setEnabled(any && m_position != m_count - 1);
}

} // namespace tarvik
