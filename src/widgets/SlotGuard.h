#pragma once

#include <QObject>

namespace tarvik {

// A window's last member: destroyed right after the window's own destructor, before the base
// class destructors run. It disconnects the window's children from the window, so that no
// slot of the window runs on a half-destroyed object (a line edit losing its focus while the
// QDialog or QWidget part is being torn down emits editingFinished, for one).
class SlotGuard
{
public:
    explicit SlotGuard(QObject *owner)
        : m_owner(owner)
    {
    }
    ~SlotGuard()
    {
        const QList<QObject *> children = m_owner->findChildren<QObject *>();
        for (QObject *child : children)
            QObject::disconnect(child, nullptr, m_owner, nullptr);
    }
    SlotGuard(const SlotGuard &) = delete;
    SlotGuard &operator=(const SlotGuard &) = delete;

private:
    QObject *m_owner;
};

} // namespace tarvik
