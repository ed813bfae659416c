// TComTelFrm: the common telephone numbers window, a grid over the reference table ComTel
// whose edits closing the window writes back to the reference archive. "新建" adds a
// number to edit in the grid; "删除" removes the current one after asking.
#pragma once

#include <QWidget>

class QAction;
class QTableView;
class QToolBar;

namespace tessarin
{

class TableModel;

class TComTelFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TComTelFrm(QWidget *parent = nullptr);
    ~TComTelFrm() override;

    QTableView *DbGridEx1;
    QToolBar *ComTelBar;
    QAction *btnReturn, *btnNew, *btnDelete, *btnImport, *btnExport, *btnPreview, *btnPrint;

public Q_SLOTS:
    void btnReturnClick();
    void btnNewClick();
    void btnDeleteClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void closeComTel(bool tellUser);

    TableModel *m_model;
};

} // namespace tessarin
