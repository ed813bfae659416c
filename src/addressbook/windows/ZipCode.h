// TZipCodeFrm: the postal and area codes window. Regions, provinces (with their pictures)
// and the districts of a province choose the places of the grid; the query boxes find
// places by pinyin initials, name pattern, postal code (every code sharing its first four
// digits) and area code. The grid edits the reference table ZipCode, which "保存" and
// closing the window write back to the reference archive.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QToolBar;

namespace tessarin
{

class TableModel;

class TZipCodeFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TZipCodeFrm(QWidget *parent = nullptr);
    ~TZipCodeFrm() override;

    QLabel *lbTitle;
    QListWidget *Area;     // the seven regions; an item's data is its stored name
    QListWidget *Province; // an item's data is the stored province name
    QListWidget *zone;     // shown only when the chosen province has districts
    QTableView *CityList;
    QLineEdit *CityAlias, *CityName, *TelZip, *PostZip;
    QPushButton *btnQry, *btnReset;
    QToolBar *ZipCodeBar;
    QAction *btnReturn, *btnSave;

public Q_SLOTS:
    void AreaClick();
    void ProvinceClick();
    void zoneClick();
    void btnQryClick();
    void btnResetClick();
    void btnSaveClick();
    void btnReturnClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void showAllProvinces();
    void fillProvinces(const QString &region);
    void closeZipCode();
    static QString chosen(const QListWidget *list);

    TableModel *m_model;
};

} // namespace tessarin
