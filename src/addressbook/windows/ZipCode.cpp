/*
 * Browses and edits the shared ZipCode reference table. A grid over it fills the right side. On
 * the left are a region list, a province list filled from the Province table and a district list,
 * and each choice in them sets the table's filter and order. Every handler changes the same table
 * state (filter, filtering on or off, index order, cursor), so the grid shows whatever the last
 * choice or query left. The query boxes build a filter of their own, Save writes without closing,
 * and closing writes the table back once.
 */
#include "addressbook/windows/ZipCode.h"

#include "addressbook/Log.h"
#include "addressbook/ZipCodeQuery.h"
#include "addressbook/windows/PlacePictures.h"
#include "platform/LangFile.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"
#include "ui/FormToolBar.h"
#include "ui/Messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tessarin
{

namespace
{

// Region names shown in the Area list; each is also stored as its item's data and compared with
// Province's Area field.
const QStringList kRegions = {QStringLiteral("华北"), QStringLiteral("华中"), QStringLiteral("华东"),
                              QStringLiteral("华南"), QStringLiteral("东北"), QStringLiteral("西北"),
                              QStringLiteral("西南")};
const QString kPostZipOrder = QStringLiteral("postzip");

// Big pictures; cells wide enough for the longest province name on one line.
QListWidget *iconList(const char *name, QWidget *parent, int iconSize, const QSize &cell)
{
    // Static icon mode with a fixed cell: items never move, and they rewrap to the list's width
    // when it resizes.
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(iconSize, iconSize));
    list->setGridSize(cell);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Column n puts the caption in grid column 2n and the box in 2n+1, so the four boxes fill columns
// 0 to 7 and the buttons go in 8 and 9.
QLineEdit *queryBox(const char *name, const QString &label, QWidget *parent, QGridLayout *grid, int column)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    auto *caption = new QLabel(label, parent);
    caption->setBuddy(box);
    grid->addWidget(caption, 0, column * 2);
    grid->addWidget(box, 0, column * 2 + 1);
    return box;
}

void showFailure(const char *key, const Status &status)
{
    ShowMsg(GetLangStr(QLatin1String(key)) + status.message());
}

} // namespace

TZipCodeFrm::TZipCodeFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZipCodeFrm"));
    setWindowTitle(QStringLiteral("邮政编码/电话区号"));

    ZipCodeBar = new QToolBar(this);
    ZipCodeBar->setObjectName(QStringLiteral("ZipCodeBar"));
    ZipCodeBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnReturn = new QAction(QStringLiteral("返回"), this);
    btnReturn->setObjectName(QStringLiteral("btnReturn"));
    btnReturn->setToolTip(QStringLiteral("关闭邮编区号窗口"));
    btnSave = new QAction(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    ZipCodeBar->addAction(btnReturn);
    ZipCodeBar->addAction(btnSave);
    SetFormToolBar(this, ZipCodeBar);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("Panel1"));
    lbTitle = new QLabel(QStringLiteral("查询大区/省市/县市/地区"), left);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    // Region i uses RegionPicture(i), whose glyph follows this list's order.
    Area = iconList("Area", left, 32, QSize(84, 62));
    for (int i = 0; i < kRegions.size(); ++i) {
        auto *item = new QListWidgetItem(RegionPicture(i), kRegions.at(i), Area);
        item->setData(Qt::UserRole, kRegions.at(i));
    }
    // Two cells high: 2 × 62 plus the frame on both sides plus 4, with the width set below so the
    // seven regions fit in two rows of four.
    Area->setFixedHeight(Area->gridSize().height() * 2 + 2 * Area->frameWidth() + 4);
    Province = iconList("Province", left, 40, QSize(112, 74));
    zone = iconList("zone", left, 40, QSize(112, 74));
    // Hidden until a province that has districts is chosen.
    zone->hide();
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(lbTitle);
    leftLayout->addWidget(Area);
    leftLayout->addWidget(Province, 2);
    leftLayout->addWidget(zone, 1);

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("Panel2"));
    CityList = new QTableView(right);
    CityList->setObjectName(QStringLiteral("CityList"));
    m_model = new TableModel(&dm().ZipCode, CityList);
    m_model->setColumns({QStringLiteral("Area"), QStringLiteral("Province"), QStringLiteral("Zone"),
                         QStringLiteral("city"), QStringLiteral("TelZip"), QStringLiteral("PostZip"),
                         QStringLiteral("CityAlias")});
    const QList<std::pair<const char *, const char *>> titles = {
        {"Area", "大区"},       {"Province", "省市"}, {"Zone", "地区"},     {"city", "县市"},
        {"TelZip", "电话区号"}, {"PostZip", "邮编"},  {"CityAlias", "拼音"}};
    for (const auto &[field, title] : titles)
        m_model->setTitle(QLatin1String(field), QString::fromUtf8(title));
    m_model->setEditable(true);
    CityList->setModel(m_model);
    CityList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    CityList->verticalHeader()->setDefaultSectionSize(CityList->fontMetrics().height() + 8);

    auto *query = new QWidget(right);
    query->setObjectName(QStringLiteral("QryPanel"));
    auto *grid = new QGridLayout(query);
    grid->setContentsMargins(0, 0, 0, 0);
    CityAlias = queryBox("CityAlias", QStringLiteral("首拼"), query, grid, 0);
    CityName = queryBox("CityName", QStringLiteral("县/市"), query, grid, 1);
    TelZip = queryBox("TelZip", QStringLiteral("电话区号"), query, grid, 2);
    PostZip = queryBox("PostZip", QStringLiteral("邮编"), query, grid, 3);
    btnQry = new QPushButton(QStringLiteral("筛选"), query);
    btnQry->setObjectName(QStringLiteral("btnQry"));
    // Default, so Enter in the panel runs the query; each box's returnPressed is also connected
    // below.
    btnQry->setDefault(true);
    btnReset = new QPushButton(QStringLiteral("重置"), query);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    grid->addWidget(btnQry, 0, 8);
    grid->addWidget(btnReset, 0, 9);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(CityList, 1);
    rightLayout->addWidget(query);

    auto *split = new QSplitter(this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // Wide enough for four region cells: 4 × 84, plus both frames, plus 24.
    left->setMinimumWidth(Area->gridSize().width() * 4 + 2 * Area->frameWidth() + 24);
    split->setSizes({left->minimumWidth(), 700});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ZipCodeBar);
    layout->addWidget(split, 1);

    // Mouse releases on the empty part of a list reach eventFilter, which itemSelectionChanged
    // alone can't report.
    for (QListWidget *list : {Area, Province, zone})
        list->viewport()->installEventFilter(this);
    connect(Area, &QListWidget::itemSelectionChanged, this, &TZipCodeFrm::AreaClick);
    connect(Province, &QListWidget::itemSelectionChanged, this, &TZipCodeFrm::ProvinceClick);
    connect(zone, &QListWidget::itemSelectionChanged, this, &TZipCodeFrm::zoneClick);
    connect(btnQry, &QPushButton::clicked, this, &TZipCodeFrm::btnQryClick);
    for (QLineEdit *box : {CityAlias, CityName, TelZip, PostZip})
        connect(box, &QLineEdit::returnPressed, this, &TZipCodeFrm::btnQryClick);
    connect(btnReset, &QPushButton::clicked, this, &TZipCodeFrm::btnResetClick);
    connect(btnSave, &QAction::triggered, this, &TZipCodeFrm::btnSaveClick);
    connect(btnReturn, &QAction::triggered, this, &TZipCodeFrm::btnReturnClick);

    FormCreate();
}

TZipCodeFrm::~TZipCodeFrm()
{
    closeZipCode();
}

void TZipCodeFrm::FormCreate()
{
    TGnTbl &zipCode = dm().ZipCode;
    // Read the table again: the address book's postal-code fill may hold an older copy.
    if (zipCode.Active())
        if (Status s = zipCode.CloseTable(); !s) showFailure("ReferenceSaveFailed", s);
    if (Status s = zipCode.OpenTable(); !s) showFailure("ReferenceOpenFailed", s);
    if (Status s = dm().Province.OpenTable(); !s) showFailure("ReferenceOpenFailed", s);
    showAllProvinces();
}

QString TZipCodeFrm::chosen(const QListWidget *list)
{
    const QList<QListWidgetItem *> items = list->selectedItems();
    // The lists allow single selection only, so the first selected item is the choice; the value
    // comes from the item's data, not its caption.
    return items.isEmpty() ? QString() : items.first()->data(Qt::UserRole).toString();
}

void TZipCodeFrm::fillProvinces(const QString &region)
{
    // Blocks itemSelectionChanged while the list is rebuilt, so clearing a selected province
    // doesn't run ProvinceClick and reset the table's filter.
    const QSignalBlocker quiet(Province);
    Province->clear();
    TGnTbl &provinces = dm().Province;
    // If Province is not open, the list stays empty.
    if (!provinces.Active()) return;
    const TField area = provinces.FieldByName(QStringLiteral("Area"));
    const TField name = provinces.FieldByName(QStringLiteral("Province"));
    const TField picture = provinces.FieldByName(QStringLiteral("IconIndex"));
    for (provinces.First(); !provinces.Eof(); provinces.Next()) {
        // An empty region keeps every province; otherwise the Area field is compared after
        // trimming.
        if (!region.isEmpty() && area.AsString().trimmed() != region) continue;
        const QString caption = name.AsString().trimmed();
        auto *item = new QListWidgetItem(ProvincePicture(picture.AsInteger()), caption, Province);
        // The untrimmed name goes into the item's data, so the province filters get the field's
        // value as stored, while the caption is trimmed.
        item->setData(Qt::UserRole, name.AsString());
    }
}

void TZipCodeFrm::showAllProvinces()
{
    // Also serves as the reset for an empty choice: every province, no district list, and the
    // whole table from its first record. The index order is left as it was.
    fillProvinces(QString());
    zone->hide();
    dm().ZipCode.setFiltered(false);
    dm().ZipCode.First();
}

void TZipCodeFrm::AreaClick()
{
    zone->hide();
    const QString region = chosen(Area);
    if (region.isEmpty()) {
        showAllProvinces();
        return;
    }
    fillProvinces(region);
    TGnTbl &zipCode = dm().ZipCode;
    // Region results are sorted by postal code.
    zipCode.setIndexFieldNames(kPostZipOrder);
    zipCode.setFilter(ZipCodeRegionFilter(region));
    zipCode.setFiltered(true);
}

void TZipCodeFrm::ProvinceClick()
{
    const QString province = chosen(Province);
    if (province.isEmpty()) {
        showAllProvinces();
        return;
    }
    TGnTbl &zipCode = dm().ZipCode;
    zipCode.setIndexFieldNames(QString()); // districts come in table order
    zipCode.setFilter(ZipCodeProvinceFilter(province));
    zipCode.setFiltered(true);
    // Read while the province filter is on, before the order changes back.
    const QStringList districts = ZipCodeDistricts(zipCode);
    {
        // Blocked so that rebuilding the districts runs no zoneClick.
        const QSignalBlocker quiet(zone);
        zone->clear();
        for (int i = 0; i < districts.size(); ++i) {
            // Pictures are numbered from 1, so the first district gets tile index 4 and hue
            // (4*137)%360 = 188.
            auto *item = new QListWidgetItem(DistrictPicture(i + 1, districts.at(i)), districts.at(i), zone);
            item->setData(Qt::UserRole, districts.at(i));
        }
    }
    // Back to postal-code order for the grid, starting from the first record.
    zipCode.setIndexFieldNames(kPostZipOrder);
    zipCode.First();
    // A province without districts shows no district list.
    zone->setVisible(!districts.isEmpty());
}

void TZipCodeFrm::zoneClick()
{
    const QString province = chosen(Province);
    const QString district = chosen(zone);
    // Without a chosen province there is nothing to narrow, and the current filter stays.
    if (province.isEmpty()) return;
    TGnTbl &zipCode = dm().ZipCode;
    // Clearing the district choice falls back to the whole province.
    zipCode.setFilter(district.isEmpty() ? ZipCodeProvinceFilter(province)
                                         : ZipCodeDistrictFilter(province, district));
    zipCode.setFiltered(true);
}

void TZipCodeFrm::btnQryClick()
{
    TGnTbl &zipCode = dm().ZipCode;
    // Filtering is switched off first, so empty boxes leave the whole table showing.
    zipCode.setFiltered(false);
    const QString filter =
        ZipCodeQueryFilter({CityAlias->text(), CityName->text(), PostZip->text(), TelZip->text()});
    if (filter.isEmpty()) return;
    zipCode.setFilter(filter);
    zipCode.setFiltered(true);
}

void TZipCodeFrm::btnResetClick()
{
    // Only the boxes are cleared; the current filter stays until the next query or list choice.
    for (QLineEdit *box : {CityAlias, CityName, TelZip, PostZip})
        box->clear();
}

void TZipCodeFrm::btnSaveClick()
{
    // Writes the table and leaves it open; a failure is reported.
    if (Status s = dm().ZipCode.SaveTable(); !s) showFailure("ReferenceSaveFailed", s);
}

void TZipCodeFrm::btnReturnClick()
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void TZipCodeFrm::closeEvent(QCloseEvent *event)
{
    // ZipCode is written back here, and the destructor's closeZipCode then finds it closed.
    // Province stays open until the destructor.
    if (dm().ZipCode.Active())
        if (Status s = dm().ZipCode.CloseTable(); !s) showFailure("ReferenceSaveFailed", s);
    event->accept();
}

void TZipCodeFrm::closeZipCode()
{
    // Closed without a close event (the main window went first): nobody to tell.
    if (dm().ZipCode.Active())
        logIfFailed(logAddressBook, dm().ZipCode.CloseTable(), QStringLiteral("postal codes not saved"));
    dm().Province.Close(); // never edited: nothing to write back
}

bool TZipCodeFrm::eventFilter(QObject *watched, QEvent *event)
{
    // A click beside the items chooses nothing: for the region list that means every
    // province again.
    if (event->type() == QEvent::MouseButtonRelease) {
        // Only the list whose viewport received the release is handled.
        for (QListWidget *list : {Area, Province, zone}) {
            if (watched != list->viewport()) continue;
            const auto *click = static_cast<QMouseEvent *>(event);
            // A release on an item is left to the selection signal.
            if (list->itemAt(click->position().toPoint())) break;
            // With nothing selected, clicking empty space changes no selection and sends no
            // signal, so the handler runs directly. For Area and Province that shows every
            // province again; the district list needs nothing then.
            if (list->selectedItems().isEmpty()) {
                if (list == Area) AreaClick();
                if (list == Province) ProvinceClick();
            } else {
                // Clearing emits itemSelectionChanged, and the list's slot then runs with an empty
                // choice.
                list->clearSelection();
            }
            break;
        }
    }
    // The event is passed on, so the list still handles the release itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace tessarin
