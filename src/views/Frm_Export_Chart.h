#pragma once

#include "ChartImage.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace tarvik {

class Messages;
class VtChart;

// Writes a chart to a picture file: PNG at the pixel size given (1600 × 1000 unless
// changed) or SVG, by the file's ending. Modeless; a refused entry is reported and the
// dialog stays open with the focus in the offending box; a written file closes it.
class Frm_Export_Chart : public QDialog
{
    Q_OBJECT
public:
    Frm_Export_Chart(Messages &messages, VtChart *chart, QWidget *parent = nullptr);
    // Any chart that draws itself through `draw`; nothing is written once `source` is gone.
    Frm_Export_Chart(Messages &messages, QWidget *source, DrawFunction draw, QWidget *parent = nullptr);

    QLineEdit *Txt_File = nullptr;
    QPushButton *Cmd_Browse = nullptr;
    QLineEdit *Txt_Width = nullptr;
    QLineEdit *Txt_Height = nullptr;
    QPushButton *Cmd_Save = nullptr;
    QPushButton *Cmd_Cancel = nullptr;

    static inline const QString Title = QStringLiteral("Export Chart");
    static inline const QString BadFileMessage = QStringLiteral("Enter a file name ending in .png or .svg.");
    static inline const QString BadSizeMessage =
        QStringLiteral("Enter the picture's width and height in pixels, whole numbers from 1 to 20000.");

public slots:
    void Cmd_Browse_Click();
    void Cmd_Save_Click();

private:
    Messages &m_messages;
    QPointer<QWidget> m_source;
    DrawFunction m_draw;
};

} // namespace tarvik
