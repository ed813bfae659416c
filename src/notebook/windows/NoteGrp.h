// TNoteGrpFrm: the note groups (table NoteGrp) edited in a grid: number, name and
// description. Deleting a group asks first and leaves its notes alone; closing saves.
#pragma once

#include "ui/TaForm.h"

class QPushButton;
class QTableView;

namespace tessarin
{

class TableModel;

class TNoteGrpFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TNoteGrpFrm(QWidget *parent = nullptr);

    QTableView *GrpGrid;
    QPushButton *btnAdd, *btnDelete, *btnClose;

public Q_SLOTS:
    void btnAddClick();
    void btnDeleteClick();

protected:
    void done(int result) override;

private:
    TableModel *m_model;
};

} // namespace tessarin
