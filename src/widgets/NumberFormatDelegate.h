#pragma once

#include <QStyledItemDelegate>

namespace tarvik {

// A number as the data windows take it from a box or a grid cell: blanks around it are
// ignored, "." is the only decimal point and the whole text must be one finite number
// (no grouping separators, so "1,000" is refused rather than read as 1).
enum class TypedNumber { Empty, Number, Invalid };
TypedNumber readTypedNumber(const QString &text, double &value);

// Whether a model value is a number (of any width) rather than a text or null.
bool isNumeric(const QVariant &value);

// Shows a grid column's numbers by a display pattern ("Standard", "General Number", "#,#0.00";
// empty for the general form) with the column's alignment. Editable columns get a line
// editor; a text that is not a number is not written to the model but reported through
// refused(), and an empty text writes null.
class NumberFormatDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    NumberFormatDelegate(const QString &pattern, Qt::Alignment alignment, QObject *parent = nullptr);

    QString pattern() const { return m_pattern; }
    QString displayText(const QVariant &value, const QLocale &locale) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    // Emitted from inside the view's commit; receivers that show a message box should be
    // connected queued, so that the box does not open while the editor is closing.
    void refused(const QModelIndex &index, const QString &text) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QString m_pattern;
    Qt::Alignment m_alignment;
};

} // namespace tarvik
