/*
 * Builds the widgets of a value window and turns stored fields into the texts they show. build()
 * colours the window, creates the header, the two unit labels and an empty grid inside a frame,
 * and returns pointers to them; the caller then adds rows with addLine() and addRule() and fills
 * the unit labels through showUnit(). No state is kept between calls, and the widgets belong to
 * their Qt parents, so the pointers last only as long as the window.
 */
#include "ValueSheet.h"

#include "core/ShownText.h"

#include "core/Global_Variables.h"
#include "core/NumberPattern.h"
#include "widgets/Controls.h"
#include "widgets/Fonts.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariant>

namespace tarvik::ValueSheet {

namespace {
constexpr int FigureBoxWidth = 220;
} // namespace

Sheet build(QWidget *window, double headerPoints)
{
    // The window must not have a layout yet, because a widget takes only one and build() installs
    // its own.
    paintPale(window);
    Sheet s;
    s.header = header(window, "lbl_Header", headerPoints);
    s.unit = label(window, "lbl_BU", {}, 18, true);
    s.currency = label(window, "lbl_Currency", {}, 12, true);
    auto *frame = named(new QFrame(window), "Frame1");
    frame->setFrameShape(QFrame::NoFrame);
    // Installed on the frame, which makes the frame the grid's parentWidget(); addLine() and
    // addRule() create their widgets there.
    s.grid = new QGridLayout(frame);
    s.grid->setHorizontalSpacing(40);
    s.grid->setVerticalSpacing(10);

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->addWidget(s.header);
    layout->addSpacing(12);
    layout->addWidget(s.unit);
    layout->addWidget(s.currency);
    layout->addSpacing(24);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return s;
}

void showUnit(const Global_Variables &g, QLabel *unit, QLabel *currency)
{
    unit->setText(shownName(g.Current_BU_Name));
    // Suffix and abbreviation are joined without a space, so any gap between them has to come from
    // the fields themselves.
    currency->setText(QStringLiteral("Currency: ") + g.Quantity_Suffix.toString() + g.Currency_Abbreviation.toString());
}

QString period(const Global_Variables &g)
{
    return g.Period_From.toString() + QStringLiteral(" - ") + QString::number(g.Period_To);
}

void paintPale(QWidget *window)
{
    QPalette pal = window->palette();
    // The colour is copied into this window's palette at the time of the call.
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

QLabel *header(QWidget *parent, const char *name, double pointSize)
{
    auto *l = named(new QLabel(parent), name);
    QFont f(sheetFontFamily());
    f.setPointSizeF(pointSize);
    f.setBold(true);
    f.setItalic(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
    l->setPalette(pal);
    return l;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, double pointSize, bool bold)
{
    auto *l = named(new QLabel(text, parent), name);
    QFont f(sheetFontFamily());
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

QLineEdit *figureBox(QWidget *parent, const char *name)
{
    auto *box = named(new QLineEdit(parent), name);
    QFont f = box->font();
    f.setPointSize(12);
    box->setFont(f);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // One fixed width keeps the boxes of all rows flush with each other.
    box->setFixedWidth(FigureBoxWidth);
    box->setFocusPolicy(Qt::ClickFocus); // read, selected and copied, never typed into
    return box;
}

QLineEdit *addLine(QGridLayout *grid, int row, const QString &caption, const char *boxName, const QColor &color)
{
    QWidget *parent = grid->parentWidget();
    QLabel *l = label(parent, nullptr, caption, 12);
    // The label is named after its box: Txt_VOB gives Txt_VOB_Label.
    l->setObjectName(QString::fromLatin1(boxName) + QStringLiteral("_Label"));
    QLineEdit *box = figureBox(parent, boxName);
    for (QWidget *w : {static_cast<QWidget *>(l), static_cast<QWidget *>(box)}) {
        QPalette pal = w->palette();
        // A label draws its text with WindowText and a line edit with Text, so both roles are set
        // and one loop serves both.
        pal.setColor(QPalette::WindowText, color);
        pal.setColor(QPalette::Text, color);
        w->setPalette(pal);
    }
    // With a buddy set, a single ampersand in the caption marks a shortcut key and is not shown.
    l->setBuddy(box);
    grid->addWidget(l, row, 0);
    grid->addWidget(box, row, 1, Qt::AlignRight);
    return box;
}

void addRule(QGridLayout *grid, int row)
{
    auto *rule = new QFrame(grid->parentWidget());
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setLineWidth(1);
    grid->addWidget(rule, row, 0, 1, 2);
}

QString formatted(const QVariant &field, const QString &pattern)
{
    if (field.isNull() || !field.isValid())
        return {};
    bool ok = false;
    // Text that is no number gives an empty result, not 0; a stored 0 is a figure and is
    // formatted.
    const double value = field.toDouble(&ok);
    return ok ? formatNumber(value, pattern) : QString();
}

} // namespace tarvik::ValueSheet
