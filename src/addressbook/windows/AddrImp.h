// TAddrImpFrm: the contact import wizard. Page 1 chooses the file and previews it (naming
// the encoding it was read in), page 2 explains, page 3 shows the mapping of the file's
// columns to card fields (AddrMap), which templates save and read, and imports.
#pragma once

#include "addressbook/AddrColumns.h"
#include "ui/TaForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tessarin
{

class TAddrImpFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TAddrImpFrm(QWidget *parent = nullptr);

    QStackedWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;
    QLineEdit *ImpFileName;
    QPushButton *btnBrowse, *btnReadTemp, *btnSaveTemp, *btnLast, *btnNext, *btnCancel;
    QPlainTextEdit *Memo1;
    QLabel *lbEncoding;
    QTableView *ImpGrid;
    QProgressBar *PrgBar;

public Q_SLOTS:
    void ImpFileNameChange();
    void btnBrowseClick();
    void btnNextClick();
    void btnLastClick();
    void btnReadTempClick();
    void btnSaveTempClick();

private:
    void FormCreate();
    void showPage(int index);
    void TabSheet3Show();
    void StartImp();
    void preview();
    QString askTemplate();

    AddrColumns m_columns;
};

} // namespace tessarin
