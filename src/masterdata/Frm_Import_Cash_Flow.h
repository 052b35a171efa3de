#pragma once

#include "core/CashFlowCsv.h"
#include "core/Context.h"
#include "store/CashFlowImport.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tarvik {

// Reads the selected unit's yearly figures from a CSV file: the file's columns are matched to
// the figures by their headings, a preview shows every row with what it changes and every
// line that cannot be taken, and Import writes all rows or, while any line fails, none.
class Frm_Import_Cash_Flow : public QDialog
{
    Q_OBJECT
public:
    explicit Frm_Import_Cash_Flow(Context &ctx, QWidget *parent = nullptr);

    QLabel *lbl_BU = nullptr;
    QLineEdit *Txt_File = nullptr;
    QPushButton *Cmd_Browse = nullptr;
    QComboBox *Cmb_Decimal = nullptr; // the locale's decimal point, "." or ","
    QLabel *lbl_Mapping = nullptr;
    QTableWidget *Grid_Preview = nullptr;
    QListWidget *lst_Problems = nullptr;
    QLabel *lbl_Status = nullptr;
    QPushButton *Cmd_Import = nullptr;
    QPushButton *Cmd_Close = nullptr;

    // Reads and previews the file; false (the reason listed) when it cannot be read.
    bool loadFile(const QString &path);
    const CashFlowCsv::File &file() const { return m_file; }

public slots:
    void Cmd_Browse_Click();
    void Cmd_Import_Click();

signals:
    // Around the write, so that a window showing the figures can put its own edits away first
    // and show the new figures after.
    void aboutToWrite();
    void written();

private:
    QChar decimalPoint() const;
    void parse();
    void preview();
    // The unit's stored figures and their versions, as the import checks them.
    void readStored();

    Context &m_ctx;
    QString m_text;
    CashFlowCsv::File m_file;
    QMap<int, CashFlowImport::Figures> m_stored;
    QMap<int, qint64> m_versions;
    int m_firstYear = 0;
    int m_lastYear = -1;
};

} // namespace tarvik
