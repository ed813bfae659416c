// TAddrBatModFrm: the batch modification of the address book. The condition grid (a row
// per condition line, laid out like a card) selects cards, the preview lists them, and the
// modification gives one field of each of them one value. Condition sets are saved to and
// read from files. The modification uses the condition of the last preview.
#pragma once

#include "addressbook/AddrColumns.h"
#include "ui/TaForm.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tessarin
{

class TDataSet;
class TQuery;

class TAddrBatModFrm : public TaForm
{
    Q_OBJECT
public:
    TAddrBatModFrm(const AddrColumns &columns, QWidget *parent = nullptr);
    ~TAddrBatModFrm() override;

    QComboBox *ModFldName;
    QLineEdit *NewFldVal;
    QTableView *CondGrid, *TagGrid;
    QPushButton *btnPreviewData, *btnModify, *btnEmptyCond, *btnSaveCond, *btnReadCond, *btnClose, *btnHelp;

    TDataSet &conditions() { return *m_conditions; }

public Q_SLOTS:
    void btnPreviewDataClick();
    void btnModifyClick();
    void btnEmptyCondClick();
    void btnSaveCondClick();
    void btnReadCondClick();

private:
    void FormCreate();
    void bindConditionGrid();

    AddrColumns m_columns;
    std::unique_ptr<TDataSet> m_conditions;
    std::unique_ptr<TQuery> m_selected;
    QString m_condition;
};

} // namespace tessarin
