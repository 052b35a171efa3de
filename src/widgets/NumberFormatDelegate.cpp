/*
 * Converts between a model's numbers and the text of a grid cell, in both directions. For display,
 * displayText() formats by the pattern; for editing, setEditorData() fills the line editor with
 * the plain number, and setModelData() parses it with readTypedNumber(), then writes a number,
 * writes null or emits refused(). Null is tested before isNumeric() is asked, because a null of
 * type double still counts as numeric.
 */
#include "NumberFormatDelegate.h"

#include "core/Global_Variables.h"
#include "core/NumberPattern.h"
#include "core/Variant.h"

#include <QLineEdit>

#include <cmath>

namespace tarvik {

// `value` is written only when the result is Number; otherwise the caller's variable keeps what it
// held.
TypedNumber readTypedNumber(const QString &text, double &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return TypedNumber::Empty;
    if (!isWholeNumber(t))
        return TypedNumber::Invalid;
    const double v = plainNumber(t);
    if (!std::isfinite(v))
        return TypedNumber::Invalid;
    value = v;
    return TypedNumber::Number;
}

bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

NumberFormatDelegate::NumberFormatDelegate(const QString &pattern, Qt::Alignment alignment, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_pattern(pattern)
    , m_alignment(alignment)
{
}

QString NumberFormatDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Without this test a null double would pass isNumeric() and be formatted as 0.
    if (value.isNull())
        return {};
    if (isNumeric(value))
        return formatNumber(value.toDouble(), m_pattern, locale);
    return value.toString();
}

void NumberFormatDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class goes first, since it sets an alignment of its own, which the column's then
    // replaces.
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = m_alignment | Qt::AlignVCenter;
}

QWidget *NumberFormatDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setAlignment(m_alignment | Qt::AlignVCenter);
    return editor;
}

void NumberFormatDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        return;
    const QVariant value = index.data(Qt::EditRole);
    // The editor shows the plain value, which reads back unchanged.
    line->setText(value.isNull() ? QString() : isNumeric(value) ? generalNumber(value.toDouble()) : value.toString());
}

void NumberFormatDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        return;
    // The old value decides whether anything is written: 1500.50 typed over 1500.5 compares equal
    // and leaves the model alone, while 5 typed over the text "5" is written as a number.
    const QVariant old = index.data(Qt::EditRole);
    double value = 0.0;
    switch (readTypedNumber(line->text(), value)) {
    case TypedNumber::Empty:
        // The null keeps the type double; a cell that is null already is not written again.
        if (!old.isNull())
            model->setData(index, QVariant(QMetaType(QMetaType::Double)), Qt::EditRole);
        return;
    case TypedNumber::Number:
        // An unchanged cell stays unchanged, so that leaving it does not mark the row edited.
        if (old.isNull() || !isNumeric(old) || old.toDouble() != value)
            model->setData(index, value, Qt::EditRole);
        return;
    case TypedNumber::Invalid:
        emit refused(index, line->text());
        return;
    }
}

} // namespace tarvik
