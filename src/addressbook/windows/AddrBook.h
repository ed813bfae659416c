// TAddrBookFrm: the address book window. The tree of relations and groups (AddrGrp) and
// the keyword box (KeyWord) choose the cards of the list (AddrList, over AddrBook); the
// card editor (AddrCardEditor) edits the current card. The toolbar shows in the main
// window's tool dock; it saves, makes and deletes cards, exports, prints and opens the
// import wizard and the batch modification. The engines of src/addressbook do the work.
#pragma once

#include "addressbook/AddrColumns.h"
#include "addressbook/AddrGroupTree.h"
#include "report/windows/RunReport.h"
#include "ui/CardViewForm.h"

#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QSplitter;
class QTableView;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessarin
{

class AddrCardEditor;
class TableModel;
class TGnTbl;

class TAddrBookFrm : public QWidget, public CardViewForm
{
    Q_OBJECT
public:
    explicit TAddrBookFrm(QWidget *parent = nullptr);
    ~TAddrBookFrm() override;

    QToolBar *SubToolBar;
    QAction *btnBack, *btnSave, *btnNew, *btnDel, *btnPos, *btnAddrDetail, *btnImp, *btnExp, *btnVCardImp,
        *btnVCardExp, *mnPreview, *mnPrint, *btnDesign, *TBItem1;
    QWidget *AddrGrpPnl;
    QComboBox *KeyWord;
    QTreeWidget *AddrGrp = nullptr;
    QTableView *AddrList = nullptr;
    QWidget *detail;
    AddrCardEditor *CardPage;
    QPushButton *btnAddCard = nullptr, *btnCopyAdd = nullptr, *btnDelCard = nullptr, *btnLastCard = nullptr,
                *btnNextCard = nullptr;
    QMenu *AddrMenu;
    QAction *mnSendMail, *N2, *N1, *mnDialToUnit, *mnDialToHome, *mnSMS, *mnMails;

    void btnBackClick() override;

public Q_SLOTS:
    void btnSaveClick();
    void btnNewClick();
    void btnDelClick();
    void btnPosClick();
    void btnAddrDetailClick();
    void btnImpClick();
    void btnExpClick();
    void btnVCardImpClick();
    void btnVCardExpClick();
    void mnPreviewClick();
    void mnPrintClick();
    void runReport(report::ReportMode mode);
    void btnDesignClick();
    void TBItem1Click();
    void btnAddCardClick();
    void btnCopyAddClick();
    void btnLastCardClick();
    void btnNextCardClick();
    void N1Click();
    void mnDialToUnitClick();
    void mnDialToHomeClick();
    void KeyWordSearch();
    void AddrGrpChange();
    void photoDblClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void buildToolBar();
    void buildTree();
    void fillTree();
    void buildList();
    void placeDetail(bool onTop);
    void showDetail(bool visible);
    void sortByColumn(int section);
    void newCard(bool showEditor);
    bool saveCards();
    void cardMoved();
    void showPhoto();
    void duplicateWarning();
    void dial(const char *field);
    void dropCardOn(QTreeWidgetItem *node);
    void AddrMenuPopup(const QPoint &at);
    void keywordEdited(const QString &text);
    void saveLayout();
    void restoreLayout();
    QString nodeName(const QTreeWidgetItem *node) const;

    TGnTbl &m_book;
    AddrColumns m_columns;
    AddrGroupTree m_tree;
    TableModel *m_model = nullptr;
    QSplitter *m_split = nullptr, *m_right = nullptr;
    bool m_changingNode = false;
    QPoint m_pressAt;
};

// The open address book window, or null.
TAddrBookFrm *AddrBookFrm();

} // namespace tessarin
