// TSetOptionFrm's pages of address field definitions: the user's own (order, width, title,
// list column, alignment; name and type shown only) and, on a development installation, the
// reference set shipped with the program.
#include "options/windows/SetOption.h"

#include "options/FieldDefOrder.h"
#include "platform/LangFile.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"
#include "ui/Messages.h"
#include "ui/NamedControl.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>

namespace tessarin
{

namespace
{

// Field names of the user's definitions. They serve as the grid's column list and for FieldByName,
// and, compared without case, they pick the proxy's two rewritten columns.
const QString kAlign = QStringLiteral("align");
const QString kList = QStringLiteral("List");
const QString kTitle = QStringLiteral("Title");
const QString kLen = QStringLiteral("len");

// The user's definitions as their grid shows them: the alignment and the list flag in words.
class DefinitionTexts : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Maps the grid column to its data set field through fieldIndexOfColumn, since the grid shows
    // only the five columns chosen by setColumns. The List column loses its check box and shows
    // YesStr for a true flag and nothing for false. The align column shows ItemAlignLeft for "L"
    // and ItemAlignMiddle for any other value. Every other column and role passes through
    // unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The cast relies on the source being a TableModel, as createUAddrFldPage sets it.
        const auto *table = static_cast<TableModel *>(sourceModel());
        const QString field = table->dataSet()->Fields().at(table->fieldIndexOfColumn(index.column())).name;
        const bool align = field.compare(kAlign, Qt::CaseInsensitive) == 0;
        const bool list = field.compare(kList, Qt::CaseInsensitive) == 0;
        if (list && role == Qt::CheckStateRole) return {}; // a word, not a box
        if (role != Qt::DisplayRole || !(align || list)) return QIdentityProxyModel::data(index, role);
        // The stored value is read through EditRole, so the words replace it only for display.
        const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
        if (align)
            return GetLangStr(value.toString() == u"L" ? QStringLiteral("ItemAlignLeft")
                                                       : QStringLiteral("ItemAlignMiddle"));
        return value.toBool() ? GetLangStr(QStringLiteral("YesStr")) : QString();
    }
};

// The definitions a grid shows, through its proxy where it has one.
TDataSet *definitionsOf(QTableView *grid)
{
    // Unwraps one proxy level. A grid whose model is neither a TableModel nor a proxy over one
    // yields null, which every caller checks.
    QAbstractItemModel *model = grid->model();
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(model)) model = proxy->sourceModel();
    auto *table = qobject_cast<TableModel *>(model);
    return table ? table->dataSet() : nullptr;
}

// The proxy, when given, is what the grid shows, and model is used only without one. Rows get the
// font height plus 8 pixels: a font 16 pixels high gives 24-pixel rows.
QTableView *newGrid(QWidget *page, const char *name, TableModel *model, QAbstractItemModel *shown)
{
    auto *grid = namedControl<QTableView>(page, name);
    grid->setModel(shown ? shown : model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    return grid;
}

} // namespace

// The reference set is edited directly in its grid cells (setEditable), and its buttons act on
// m_dm->AddrFld and its current record. With no data module the model gets no data set, and every
// button handler returns early.
QWidget *TSetOptionFrm::createAddrFldPage()
{
    auto *page = namedControl<QWidget>(this, "tsAddrFld");
    m_addrFldModel = new TableModel(m_dm ? &m_dm->AddrFld : nullptr, this);
    m_addrFldModel->setEditable(true);
    AddrFldGrid = newGrid(page, "AddrFldGrid", m_addrFldModel, nullptr);
    btnFldSave = namedControl<QPushButton>(page, "btnFldSave");
    btnFldUp = namedControl<QPushButton>(page, "btnFldUp");
    btnFldDown = namedControl<QPushButton>(page, "btnFldDown");
    btnFldDelete = namedControl<QPushButton>(page, "btnFldDelete");
    btnFldReOrder = namedControl<QPushButton>(page, "btnFldReOrder");
    connect(btnFldSave, &QPushButton::clicked, this, &TSetOptionFrm::btnFldSaveClick);
    connect(btnFldUp, &QPushButton::clicked, this, &TSetOptionFrm::btnFldUpClick);
    connect(btnFldDown, &QPushButton::clicked, this, &TSetOptionFrm::btnFldDownClick);
    connect(btnFldDelete, &QPushButton::clicked, this, &TSetOptionFrm::btnFldDeleteClick);
    connect(btnFldReOrder, &QPushButton::clicked, this, &TSetOptionFrm::btnFldReOrderClick);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {btnFldSave, btnFldUp, btnFldDown, btnFldDelete, btnFldReOrder})
        buttons->addWidget(button);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(AddrFldGrid, 1);
    layout->addLayout(buttons);
    // The empty callback only keeps the record cursor on the selected row, because this page has
    // no detail box to refresh.
    followGrid(AddrFldGrid, [] {});
    return page;
}

QWidget *TSetOptionFrm::createUAddrFldPage()
{
    auto *page = namedControl<QWidget>(this, "tsUAddrFld");
    m_userFldModel = new TableModel(m_dm ? &m_dm->UAddrFld : nullptr, this);
    // Only these five fields become columns, in this order; Name and type appear only in the
    // read-only boxes.
    m_userFldModel->setColumns({QStringLiteral("FldNo"), kTitle, kAlign, kLen, kList});
    auto *texts = new DefinitionTexts(this);
    texts->setSourceModel(m_userFldModel);
    UAddrFldGrid = newGrid(page, "UAddrFldGrid", m_userFldModel, texts);
    // Edits go through the boxes of gbFldProps and FieldPropertyChange, never through the cells.
    UAddrFldGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    gbFldProps = namedControl<QGroupBox>(page, "gbFldProps");
    edName = namedControl<QLineEdit>(gbFldProps, "edName");
    edType = namedControl<QLineEdit>(gbFldProps, "edType");
    for (QLineEdit *shownOnly : {edName, edType})
        shownOnly->setReadOnly(true);
    edLen = namedControl<QSpinBox>(gbFldProps, "edLen");
    edLen->setRange(1, 255);
    edTitle = namedControl<QLineEdit>(gbFldProps, "edTitle");
    cbList = namedControl<QCheckBox>(gbFldProps, "cbList");
    gbAlign = namedControl<QGroupBox>(gbFldProps, "gbAlign");
    rbLeft = namedControl<QRadioButton>(gbAlign, "rbLeft");
    rbMiddle = namedControl<QRadioButton>(gbAlign, "rbMiddle");
    btnUp = namedControl<QPushButton>(gbFldProps, "btnUp");
    btnDown = namedControl<QPushButton>(gbFldProps, "btnDown");

    // showDefinition's setValue emits valueChanged, which m_showing blocks. editingFinished and
    // clicked fire only on user action, so filling those controls from code writes nothing.
    connect(edLen, &QSpinBox::valueChanged, this, &TSetOptionFrm::FieldPropertyChange);
    connect(edTitle, &QLineEdit::editingFinished, this, &TSetOptionFrm::FieldPropertyChange);
    for (QAbstractButton *box :
         {static_cast<QAbstractButton *>(cbList), static_cast<QAbstractButton *>(rbLeft),
          static_cast<QAbstractButton *>(rbMiddle)})
        connect(box, &QAbstractButton::clicked, this, &TSetOptionFrm::FieldPropertyChange);
    connect(btnUp, &QPushButton::clicked, this, &TSetOptionFrm::btnUpClick);
    connect(btnDown, &QPushButton::clicked, this, &TSetOptionFrm::btnDownClick);

    auto *align = new QHBoxLayout(gbAlign);
    align->addWidget(rbLeft);
    align->addWidget(rbMiddle);
    auto *form = new QFormLayout;
    for (QWidget *box : {static_cast<QWidget *>(edName), static_cast<QWidget *>(edType),
                         static_cast<QWidget *>(edLen), static_cast<QWidget *>(edTitle)}) {
        auto *label = new QLabel(gbFldProps);
        label->setBuddy(box); // named by the language file through the box's ".c" key
        form->addRow(label, box);
    }
    auto *props = new QVBoxLayout(gbFldProps);
    props->addLayout(form);
    props->addWidget(cbList);
    props->addWidget(gbAlign);
    props->addWidget(btnUp);
    props->addWidget(btnDown);
    props->addStretch();

    auto *layout = new QHBoxLayout(page);
    layout->addWidget(UAddrFldGrid, 1);
    layout->addWidget(gbFldProps);
    // Moving in this grid refreshes the detail box from the record now current.
    followGrid(UAddrFldGrid, [this] { showDefinition(); });
    return page;
}

// The grid's selection drives the data set: a new current row moves the record cursor there, and
// moved() then runs. Invalid rows and missing or inactive sets are ignored.
void TSetOptionFrm::followGrid(QTableView *grid, const std::function<void()> &moved)
{
    auto *model = grid->model();
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [grid, moved](const QModelIndex &current) {
                TDataSet *definitions = definitionsOf(grid);
                if (!current.isValid() || !definitions || !definitions->Active()) return;
                // MoveTo is skipped when the cursor is already on the row, as when
                // selectCurrentDefinition reselects it after a post. moved() still runs then, so
                // the detail box is refreshed.
                if (definitions->RecNo() != current.row()) definitions->MoveTo(current.row());
                moved();
            });
    // A post resets the grid: the current definition is selected again.
    connect(model, &QAbstractItemModel::modelReset, this, [this, grid] { selectCurrentDefinition(grid); });
}

// Selecting row RecNo changes the current row and so calls followGrid's handler again, this time
// with the cursor already in place. An empty or inactive set leaves the selection as it is.
void TSetOptionFrm::selectCurrentDefinition(QTableView *grid)
{
    TDataSet *definitions = definitionsOf(grid);
    if (!definitions || !definitions->Active() || definitions->IsEmpty()) return;
    grid->selectRow(definitions->RecNo());
}

void TSetOptionFrm::showDefinition()
{
    TDataSet *definitions = m_dm ? &m_dm->UAddrFld : nullptr;
    const bool shown = definitions && definitions->Active() && !definitions->IsEmpty();
    gbFldProps->setEnabled(shown);
    if (!shown) return;
    // m_showing is put back to its earlier value rather than cleared, so a nested call leaves an
    // outer fill still guarded.
    const bool wasShowing = m_showing;
    m_showing = true;
    edName->setText(definitions->FieldByName(QStringLiteral("Name")).AsString());
    edType->setText(definitions->FieldByName(QStringLiteral("type")).AsString());
    edLen->setValue(definitions->FieldByName(kLen).AsInteger());
    edTitle->setText(definitions->FieldByName(kTitle).AsString());
    cbList->setChecked(definitions->FieldByName(kList).Value().toBool());
    // Only "M" selects middle; any other stored value, empty included, shows as left.
    const bool middle = definitions->FieldByName(kAlign).AsString() == u"M";
    rbMiddle->setChecked(middle);
    rbLeft->setChecked(!middle);
    m_showing = wasShowing;
}

// Each control is compared with its stored field, and only differing fields are collected, so a
// signal that changed nothing writes nothing. Example: moving edLen from 20 to 21 yields one
// change, len = 21, and one Edit, Assign and Post.
void TSetOptionFrm::FieldPropertyChange()
{
    if (m_showing || !m_dm) return;
    TGnTbl &definitions = m_dm->UAddrFld;
    if (!definitions.Active() || definitions.IsEmpty()) return;

    QList<std::pair<QString, QVariant>> changes;
    if (definitions.FieldByName(kLen).AsInteger() != edLen->value()) changes.append({kLen, edLen->value()});
    if (definitions.FieldByName(kTitle).AsString() != edTitle->text())
        changes.append({kTitle, edTitle->text()});
    if (definitions.FieldByName(kList).Value().toBool() != cbList->isChecked())
        changes.append({kList, cbList->isChecked()});
    // Any alignment but "M" shows as left: only a real change of the choice is written.
    if ((definitions.FieldByName(kAlign).AsString() == u"M") != rbMiddle->isChecked())
        changes.append({kAlign, rbMiddle->isChecked() ? QStringLiteral("M") : QStringLiteral("L")});
    if (changes.isEmpty()) return;

    // Assignments stop at the first failure, and Post runs only if all of them succeeded. On
    // failure, Cancel drops the edit and showDefinition puts the stored values back into the
    // controls.
    Status status = definitions.Edit();
    for (const auto &[field, value] : changes)
        if (status) status = definitions.FieldByName(field).Assign(value);
    if (status) status = definitions.Post();
    if (!status) {
        definitions.Cancel();
        ShowFailure(QStringLiteral("SaveFailed"), status);
        showDefinition();
        return;
    }
    // This flag is set only after a successful post here, or by moveDefinition for the user's set.
    m_fieldsChanged = true;
}

// user picks UAddrFld and its grid, otherwise AddrFld and its grid. MoveFieldDef reports through
// moved whether a record changed place, and only a move in the user's set marks m_fieldsChanged.
// The current row is reselected even after a failure, so the selection follows the record.
void TSetOptionFrm::moveDefinition(bool user, bool up)
{
    if (!m_dm) return;
    TGnTbl &definitions = user ? m_dm->UAddrFld : m_dm->AddrFld;
    if (!definitions.Active()) return;
    bool moved = false;
    if (Status s = MoveFieldDef(definitions, up ? FieldMove::Up : FieldMove::Down, &moved); !s)
        ShowFailure(QStringLiteral("SaveFailed"), s);
    if (user && moved) m_fieldsChanged = true;
    selectCurrentDefinition(user ? UAddrFldGrid : AddrFldGrid);
}

// The four arrow buttons map onto moveDefinition: btnUp and btnDown act on the user's set,
// btnFldUp and btnFldDown on the reference set.
void TSetOptionFrm::btnUpClick()
{
    moveDefinition(true, true);
}

void TSetOptionFrm::btnDownClick()
{
    moveDefinition(true, false);
}

void TSetOptionFrm::btnFldUpClick()
{
    moveDefinition(false, true);
}

void TSetOptionFrm::btnFldDownClick()
{
    moveDefinition(false, false);
}

void TSetOptionFrm::btnFldSaveClick()
{
    if (!m_dm || !m_dm->AddrFld.Active()) return;
    if (Status s = m_dm->AddrFld.SaveTable(); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
}

void TSetOptionFrm::btnFldDeleteClick()
{
    // Deletes only the record under the cursor, which followGrid keeps on the selected row.
    if (!m_dm || !m_dm->AddrFld.Active() || m_dm->AddrFld.IsEmpty()) return;
    if (Status s = m_dm->AddrFld.Delete(); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
}

void TSetOptionFrm::btnFldReOrderClick()
{
    if (!m_dm || !m_dm->AddrFld.Active()) return;
    // The new numbers are saved only when renumbering succeeded, and a failure of either step
    // shows one message.
    Status s = RenumberFieldDefs(m_dm->AddrFld);
    if (s) s = m_dm->AddrFld.SaveTable();
    if (!s) ShowFailure(QStringLiteral("SaveFailed"), s);
}

} // namespace tessarin
