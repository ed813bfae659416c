/*
 * Runs the batch-modification dialog: a condition table kept in memory and edited in a grid whose
 * first column holds the relation between lines, a query that previews the cards those conditions
 * select, and an action that writes one value into one field of the selected cards. Preview turns
 * the condition rows into m_condition with ConditionText and must come first. Modify stays
 * disabled until a preview selects at least one card, then uses that stored condition even if the
 * grid has changed since. Conditions can be emptied, saved to a file and read back, after which
 * the grid is rebound to the table's new fields.
 */
#include "addressbook/AddrBatMod.h"
#include "addressbook/windows/AddrBatMod.h"

#include "addressbook/TableFile.h"
#include "platform/LangFile.h"
#include "storage/Query.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace tessarin
{

namespace
{

// Edits the relation column with a combo box offering the or and and words, and writes the chosen
// text back as the cell value.
class RelationDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems({orRelation(), andRelation()});
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // setCurrentText only selects an existing item, so a stored value that is neither word
        // leaves the combo on its first item.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QString text(const char *key)
{
    return GetLangStr(QLatin1String(key));
}

} // namespace

// The condition table and the preview query exist before FormCreate, which fills the table and
// binds both to grids.
TAddrBatModFrm::TAddrBatModFrm(const AddrColumns &columns, QWidget *parent)
    : TaForm(parent), m_columns(columns),
      m_conditions(std::make_unique<TDataSet>(dm().mdb, QStringLiteral("CondTbl"))),
      m_selected(
          std::make_unique<TQuery>(dm().mdb, QStringLiteral("BatModQry"), QStringList{dm().AddrBook.name()}))
{
    setObjectName(QStringLiteral("AddrBatModFrm"));
    setWindowTitle(QStringLiteral("通讯录批量修改"));
    FormCreate();
}

TAddrBatModFrm::~TAddrBatModFrm() = default;

void TAddrBatModFrm::FormCreate()
{
    ModFldName = new QComboBox(this);
    ModFldName->setObjectName(QStringLiteral("ModFldName"));
    // Each field is offered as "number.title", such as "12.Mobile", which btnModifyClick parses
    // back; userid is never offered.
    for (const AddrColumn &c : std::as_const(m_columns))
        if (c.name.compare(QLatin1String("userid"), Qt::CaseInsensitive) != 0)
            ModFldName->addItem(QStringLiteral("%1.%2").arg(c.fldNo).arg(c.title));
    // No field is chosen at first, so Modify asks the user to choose one.
    ModFldName->setCurrentIndex(-1);
    NewFldVal = new QLineEdit(this);
    NewFldVal->setObjectName(QStringLiteral("NewFldVal"));
    CondGrid = new QTableView(this);
    CondGrid->setObjectName(QStringLiteral("CondGrid"));
    TagGrid = new QTableView(this);
    TagGrid->setObjectName(QStringLiteral("TagGrid"));
    TagGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnPreviewData = button(this, "btnPreviewData", "预览筛选范围");
    btnModify = button(this, "btnModify", "修改字段内容");
    // Only a preview that selects at least one card enables this.
    btnModify->setEnabled(false);
    btnEmptyCond = button(this, "btnEmptyCond", "清空条件");
    btnSaveCond = button(this, "btnSaveCond", "保存条件");
    btnReadCond = button(this, "btnReadCond", "读入条件");
    btnClose = button(this, "btnClose", "关闭");
    btnHelp = button(this, "btnHelp", "帮助");

    auto *fieldRow = new QHBoxLayout;
    auto *fieldLabel = new QLabel(QStringLiteral("修改的字段名"), this);
    fieldLabel->setBuddy(ModFldName);
    auto *valueLabel = new QLabel(QStringLiteral("新的字段内容"), this);
    valueLabel->setBuddy(NewFldVal);
    fieldRow->addWidget(fieldLabel);
    fieldRow->addWidget(ModFldName, 1);
    fieldRow->addWidget(valueLabel);
    fieldRow->addWidget(NewFldVal, 2);
    auto *condLabel = new QLabel(QStringLiteral("满足以下条件时修改"), this);
    condLabel->setBuddy(CondGrid);
    auto *tagLabel = new QLabel(QStringLiteral("按上述条件筛选的内容"), this);
    tagLabel->setBuddy(TagGrid);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnPreviewData, btnModify, btnEmptyCond, btnSaveCond, btnReadCond})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fieldRow);
    layout->addWidget(condLabel);
    layout->addWidget(CondGrid, 1);
    layout->addWidget(tagLabel);
    layout->addWidget(TagGrid, 1);
    layout->addLayout(buttons);
    resize(860, 560);

    // The condition table's fields are built from the address book's; a failure is shown, but the
    // window still opens.
    if (Status s = CreateConditionTable(*m_conditions, dm().AddrBook); !s) ShowMsg(s.message());
    (void)m_conditions->Append(); // one empty condition line to type into
    (void)m_conditions->Post();   // an empty row of an in-memory table cannot be refused
    bindConditionGrid();

    auto *selected = new TableModel(m_selected.get(), TagGrid);
    QStringList listed;
    // The preview shows the same listed columns, with the same titles, as the main card list.
    for (const AddrColumn &c : std::as_const(m_columns))
        if (c.listed) {
            listed << c.name;
            selected->setTitle(c.name, c.title);
        }
    selected->setColumns(listed);
    TagGrid->setModel(selected);

    connect(btnPreviewData, &QPushButton::clicked, this, &TAddrBatModFrm::btnPreviewDataClick);
    connect(btnModify, &QPushButton::clicked, this, &TAddrBatModFrm::btnModifyClick);
    connect(btnEmptyCond, &QPushButton::clicked, this, &TAddrBatModFrm::btnEmptyCondClick);
    connect(btnSaveCond, &QPushButton::clicked, this, &TAddrBatModFrm::btnSaveCondClick);
    connect(btnReadCond, &QPushButton::clicked, this, &TAddrBatModFrm::btnReadCondClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TAddrBatModFrm::bindConditionGrid()
{
    // The old model is deleted first so this can run again after ReadTableFile changes the table's
    // fields.
    delete CondGrid->model();
    auto *model = new TableModel(m_conditions.get(), CondGrid);
    // The relation column comes first, which the delegate set on column 0 relies on.
    QStringList columns{lineRelateField()};
    model->setTitle(lineRelateField(), QStringLiteral("行间关系"));
    model->setAlignment(lineRelateField(), Qt::AlignCenter);
    for (const AddrColumn &c : std::as_const(m_columns))
        if (c.name.compare(QLatin1String("userid"), Qt::CaseInsensitive) != 0 &&
            m_conditions->FieldIndex(c.name) >= 0) {
            columns << c.name;
            model->setTitle(c.name, c.title);
        }
    model->setColumns(columns);
    model->setEditable(true);
    CondGrid->setModel(model);
    CondGrid->setItemDelegateForColumn(0, new RelationDelegate(CondGrid));
    CondGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Starts at 1 to skip the relation column; each width is at least 40 pixels.
    for (int i = 1; i < columns.size(); ++i)
        if (const AddrColumn *c = ColumnNamed(m_columns, columns.at(i)))
            CondGrid->setColumnWidth(i, std::max(40, c->listWidth()));
}

void TAddrBatModFrm::btnPreviewDataClick()
{
    (void)m_conditions->FinishEdit(); // a refused value stays out of the condition
    // The condition is kept so Modify uses exactly what was previewed, even if the grid is edited
    // afterwards.
    m_condition = ConditionText(*m_conditions);
    // A failed query disables Modify, so the cards of an earlier preview can no longer be changed.
    if (Status s = m_selected->OpenSql(PreviewStatement(dm().AddrBook.name(), m_condition)); !s) {
        ShowMsg(text("BatModFailed") + QStringLiteral("\n") + s.message());
        btnModify->setEnabled(false);
        return;
    }
    const int count = m_selected->RecordCount();
    btnModify->setEnabled(count > 0);
    // BatModSelected is a language text whose %1 takes the count of selected cards.
    const QString selected = text("BatModSelected").arg(count);
    TagGrid->setToolTip(selected);
    ShowProgress(selected, 0);
}

void TAddrBatModFrm::btnModifyClick()
{
    const QString choice = ModFldName->currentText();
    if (choice.isEmpty()) {
        ShowMsg(text("BatModChooseField"));
        return;
    }
    // Only the first dot splits, so a title that contains dots stays whole.
    const qsizetype dot = choice.indexOf(u'.');
    const int number = choice.left(dot).toInt();
    const QString title = choice.mid(dot + 1);
    const AddrColumn *target = nullptr;
    int matches = 0;
    // The choice must match exactly one column by both number and title; no match or several
    // matches gives a message and nothing is changed.
    for (const AddrColumn &c : std::as_const(m_columns))
        if (c.fldNo == number && c.title == title) {
            target = &c;
            ++matches;
        }
    if (matches != 1) {
        ShowMsg(text("BatModNoField") + choice);
        return;
    }
    int changed = 0;
    // Uses m_condition from the last preview, not the grid's current rows.
    if (Status s = ModifyCards(dm().AddrBook, m_condition, target->name, NewFldVal->text(), &changed); !s) {
        ShowMsg(text("BatModFailed") + QStringLiteral("\n") + s.message());
        return;
    }
    ShowMsg(text("BatModOk"));
}

void TAddrBatModFrm::btnEmptyCondClick()
{
    // Cancel drops an unposted edit before the rows go; deleting the first row until none is left
    // empties the table entirely.
    if (!AskOkCancel(text("BatModEmptyCond"))) return;
    m_conditions->Cancel();
    while (!m_conditions->IsEmpty()) {
        m_conditions->First();
        (void)m_conditions->Delete(); // an in-memory row
    }
}

void TAddrBatModFrm::btnSaveCondClick()
{
    (void)m_conditions->FinishEdit(); // a refused value is not saved
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QString path = RunFileDialog(dialog);
    // An empty path returns without saving.
    if (path.isEmpty()) return;
    if (Status s = SaveTableFile(*m_conditions, path); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
}

void TAddrBatModFrm::btnReadCondClick()
{
    // Any file may be chosen; on a read failure the grid is not rebound and keeps its columns.
    const QString path =
        AskOpenFile({}, btnReadCond->text(), GetLangStr(QStringLiteral("AllFiles")), QStringLiteral("*"));
    if (path.isEmpty()) return;
    if (Status s = ReadTableFile(*m_conditions, path); !s) {
        ShowFailure(QStringLiteral("ArchiveUnreadable"), s);
        return;
    }
    // Rebinding picks up any fields the file added or removed.
    bindConditionGrid();
}

} // namespace tessarin
