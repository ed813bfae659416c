// TSetOptionFrm: the options window ("系统参数"), modal, from which every setting of the
// program is reached. Its pages:
//   界面        the main window's background colour and toolbar buttons, stored and applied
//               at each click, and the main window's option ticks (they act as the menu's);
//   收支项目    the tree of income and expense items, written back by its save button;
//   地址簿项目  the reference field definitions, only on a development installation;
//   通讯录      the user's field definitions: order, width, title, list column, alignment;
//   证券理财    the stock settings, shown only (the stock module is not in this edition);
//   数据同步    the synchronisation settings, stored when the window closes.
// Closing after a change of the user's field definitions carries the address book into them,
// with the main window's progress bar following the cards.
#pragma once

#include "ui/TaForm.h"

#include <QList>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessarin
{

class Tdm;
class TableModel;

class TSetOptionFrm : public TaForm
{
    Q_OBJECT
public:
    // Opens the tables of the signed-in user's data module (OpenOptionTables); failures are
    // shown and the pages over those tables stay empty.
    explicit TSetOptionFrm(QWidget *parent = nullptr);

    // Whether a user field definition changed since the window opened.
    bool fieldsChanged() const { return m_fieldsChanged; }

    QTabWidget *PageControl;
    QWidget *tsFace, *tsIoItem, *tsAddrFld, *tsUAddrFld, *tsStock, *tsSync;

    // 界面
    QLabel *lbColor, *outColorSample;
    QPushButton *btnColor, *btnDefaultColor;
    QGroupBox *gbToolbar, *gbMainOptions;
    QCheckBox *tbTask, *tbAddr, *tbIoBook, *tbNote, *tbStock, *tbMail;
    QList<QCheckBox *> MainOptionBoxes; // one per option of the main window, named "opt" + option

    // 收支项目
    QTreeWidget *ItemTree;
    QPushButton *btnAddSibling, *btnAddChild, *btnDelItem, *btnSaveItems;

    // 地址簿项目
    QTableView *AddrFldGrid;
    QPushButton *btnFldSave, *btnFldUp, *btnFldDown, *btnFldDelete, *btnFldReOrder;

    // 通讯录
    QTableView *UAddrFldGrid;
    QGroupBox *gbFldProps, *gbAlign;
    QLineEdit *edName, *edType, *edTitle;
    QSpinBox *edLen;
    QCheckBox *cbList;
    QRadioButton *rbLeft, *rbMiddle;
    QPushButton *btnUp, *btnDown;

    // 证券理财
    QLabel *lbStockNote;

    // 数据同步
    QGroupBox *gbContent, *gbChannel, *gbTiming, *gbRange;
    QCheckBox *cbAddr, *cbTask, *cbIoBook, *cbNote, *cbStock, *cbMail;
    QCheckBox *cbByDir, *cbByMail, *cbByFTP, *cbByP2P;
    QLineEdit *fDir, *fMailBox, *ftpHost, *ftpUser, *ftpPass, *ftpDir, *fIPAddr, *fPassword;
    QToolButton *btnDir;
    QLabel *lbSecretNote;
    QCheckBox *cbOpen, *cbClose, *cbCycle, *cbEncodeDb;
    QSpinBox *fCycleMin, *rbSyncDays;
    QRadioButton *rbAll, *rbRecent;

    QPushButton *btnClose, *btnHelp;

public Q_SLOTS:
    void btnColorClick();
    void btnDefaultColorClick();
    void ToolbarBoxClick();

    void btnAddSiblingClick();
    void btnAddChildClick();
    void btnDelItemClick();
    void btnSaveItemsClick();

    void btnFldSaveClick();
    void btnFldUpClick();
    void btnFldDownClick();
    void btnFldDeleteClick();
    void btnFldReOrderClick();

    void btnUpClick();
    void btnDownClick();
    void FieldPropertyChange();

    void btnDirClick();
    void btnHelpClick();

protected:
    void done(int result) override;

private:
    QWidget *createFacePage();
    QWidget *createItemPage();
    QWidget *createAddrFldPage();
    QWidget *createUAddrFldPage();
    QWidget *createStockPage();
    QWidget *createSyncPage();

    void loadFace();
    void loadItemTree();
    void updateItemButtons();
    // Asks for the name of a new item; "" when cancelled.
    QString askItemName();
    void addItem(QTreeWidgetItem *parent);

    // Keeps the grid's current row and its definitions' current row together; `moved` runs
    // after the user picked another row.
    void followGrid(QTableView *grid, const std::function<void()> &moved);
    void showDefinition();
    void selectCurrentDefinition(QTableView *grid);
    void moveDefinition(bool user, bool up);

    void loadSync();
    void saveSync();
    // FormClose: stores the synchronisation page and carries the address book into changed
    // field definitions.
    void FormClose();

    Tdm *m_dm = nullptr; // null without a signed-in user's data module
    TableModel *m_addrFldModel = nullptr, *m_userFldModel = nullptr;
    bool m_fieldsChanged = false;
    bool m_showing = false; // controls are being filled, not edited
    bool m_closed = false;
};

} // namespace tessarin
