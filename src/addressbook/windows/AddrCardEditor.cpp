/*
 * Builds the tabbed card editor, whose editors are bound by field name to the current record of
 * the address book data set. Typing writes straight into the record through write(). That call
 * first moves a browsed record into edit or append state and remembers its relations and groups.
 * Leaving an editor or closing a picker calls post(), which stores the record and emits
 * cardPosted, and also filingChanged when relations or groups differ from the remembered ones.
 * load() copies the record back into every editor with m_loading set, so that the editors' change
 * signals do not write it again. Choice lists can refill themselves before dropping down, and the
 * relation and group fields open checkable popups in place of their own lists.
 */
#include "addressbook/windows/AddrCardEditor.h"

#include "addressbook/AddrCard.h"
#include "addressbook/AddrGroupTree.h"
#include "addressbook/ZipCodeQuery.h"
#include "platform/LangFile.h"
#include "storage/datamod.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>
#include <string_view>

namespace tessarin
{

namespace
{

// A combo box that lets its owner act before its list drops down, or open a picker of its
// own instead (return false).
class PickCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Called each time the list is about to open. When it returns false the standard list stays
    // closed; when it is unset the list opens as usual.
    std::function<bool()> beforePopup;
    void showPopup() override
    {
        if (!beforePopup || beforePopup()) QComboBox::showPopup();
    }
};

// The twelve items of the choice list of the chnchar field.
const QStringList kAnimals = {QStringLiteral("鼠"), QStringLiteral("牛"), QStringLiteral("虎"),
                              QStringLiteral("兔"), QStringLiteral("龙"), QStringLiteral("蛇"),
                              QStringLiteral("马"), QStringLiteral("羊"), QStringLiteral("猴"),
                              QStringLiteral("鸡"), QStringLiteral("狗"), QStringLiteral("猪")};

QStringList itemsOf(const QComboBox *box)
{
    // Copies the texts of the combo box's items in their order, so a picker can start from what
    // the box already offers.
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The fields whose leaving moves the focus to the next-card button.
bool leadsToNextCard(const QString &field)
{
    // Compared with lower-case keys, so the fields "BankAcnt" and "DayOff" of the pages match.
    static const QStringList fields = {QStringLiteral("ofax"), QStringLiteral("bankacnt"),
                                       QStringLiteral("obankacnt"), QStringLiteral("dayoff")};
    return fields.contains(field);
}

} // namespace

AddrCardEditor::AddrCardEditor(TDataSet *book, const AddrColumns &columns, const AddrGroupTree *tree,
                               QWidget *parent)
    : QTabWidget(parent), m_book(book), m_columns(columns), m_tree(tree)
{
    setObjectName(QStringLiteral("CardPage"));
    photo = new QLabel(this);
    // Each page lists its fields in order. A field missing from the data set is skipped, and an
    // empty caption takes the column title. Fields such as company, duty, ofax and Otel appear on
    // two pages and get two editors bound to the same field.
    TabSheet1 = addPage("TabSheet1", "常用信息",
                        {{"name", "姓名"},
                         {"sex", "性别", Kind::Choice},
                         {"HomeTel", "家庭电话"},
                         {"Otel", "办公电话"},
                         {"Mobil", "手机"},
                         {"Email", "电子邮箱"},
                         {"relate", "关系", Kind::Relate},
                         {"grpname", "关系子类", Kind::Group},
                         {"duty", "职位职称", Kind::Choice},
                         {"company", "单位名称"},
                         {"dept", "所在部门"},
                         {"ofax", "单位传真"},
                         {"opostcode", "单位邮编"},
                         {"ostreet", "单位地址"},
                         {"LvlNo", "重要性", Kind::Fixed},
                         {"InfoSrc", "信息来源", Kind::Choice},
                         {"memo", "备注", Kind::Memo}});
    TabSheet2 = addPage("TabSheet2", "个人/家庭",
                        {{"nickname", ""},
                         {"favor", ""},
                         {"specialty", ""},
                         {"oicq", ""},
                         {"icq", ""},
                         {"pager", ""},
                         {"hpage", ""},
                         {"BirthDay", ""},
                         {"daytype", "", Kind::Choice},
                         {"MemoDay", ""},
                         {"mdaytype", "", Kind::Choice},
                         {"chnChar", "属相", Kind::Choice},
                         {"consort", ""},
                         {"child", ""},
                         {"relation", ""},
                         {"postcode", ""},
                         {"province", ""},
                         {"city", ""},
                         {"street", ""},
                         {"nation", ""},
                         {"hometel", ""},
                         {"hfax", ""},
                         {"BankName", "开户银行"},
                         {"BankAcnt", "银行账号"}});
    TabSheet3 = addPage("TabSheet3", "单位/公司",
                        {{"company", ""},
                         {"dept", ""},
                         {"office", ""},
                         {"duty", "", Kind::Choice},
                         {"opage", ""},
                         {"opostcode", ""},
                         {"oProvince", ""},
                         {"ocity", ""},
                         {"ostreet", ""},
                         {"onation", ""},
                         {"Otel", ""},
                         {"ofax", ""},
                         {"OBankName", "开户银行"},
                         {"oBankAcnt", "公司账号"},
                         {"TaxNo", "公司税号"},
                         {"DayOff", "休息日"}});

    ShowTab = new QWidget(this);
    ShowTab->setObjectName(QStringLiteral("ShowTab"));
    // Thirty rows by four columns: a title and a value for a left half and a right half.
    // showDetails shrinks the row count to the rows it fills.
    StrGrid = new QTableWidget(30, 4, ShowTab);
    StrGrid->setObjectName(QStringLiteral("StrGrid"));
    StrGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrGrid->horizontalHeader()->hide();
    StrGrid->verticalHeader()->hide();
    StrGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StrGrid->setStyleSheet(QStringLiteral("QTableWidget { background: palette(button); color: black; }"));
    auto *showLayout = new QVBoxLayout(ShowTab);
    showLayout->addWidget(StrGrid);
    addTab(ShowTab, QStringLiteral("细节显示"));
    // The detail page is filled when it becomes current; after that, load refreshes it while it
    // stays current.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (currentWidget() == ShowTab) showDetails();
    });

    CLB = new QListWidget(this);
    CLB->setObjectName(QStringLiteral("CLB"));
    // Both pickers are top-level popups that open under their combo box. The event filter posts
    // the card when either one hides.
    CLB->setWindowFlags(Qt::Popup);
    CLB->installEventFilter(this);
    // Each tick writes the relations at once. openRelations blocks this signal while it fills the
    // list, so building the list writes nothing.
    connect(CLB, &QListWidget::itemChanged, this, [this] { relationsTicked(); });
    GrpTV = new QTreeWidget(this);
    GrpTV->setObjectName(QStringLiteral("GrpTV"));
    GrpTV->setWindowFlags(Qt::Popup);
    GrpTV->setHeaderHidden(true);
    GrpTV->installEventFilter(this);
    connect(GrpTV, &QTreeWidget::itemChanged, this, [this] { groupsTicked(); });
}

QWidget *AddrCardEditor::addPage(const char *name, const char *caption, const QList<Entry> &entries)
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QLatin1String(name));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *grid = new QGridLayout(page);
    // Each grid row holds three label and editor pairs, the label in an even column and the editor
    // in the odd column after it. `at` counts the slots used so far.
    constexpr int pairs = 3;
    int at = 0;
    for (const Entry &entry : entries) {
        if (m_book->FieldIndex(QLatin1String(entry.field)) < 0) continue; // not in this layout
        QWidget *box = makeEditor(entry, page);
        QString text = QString::fromUtf8(entry.caption);
        if (text.isEmpty())
            if (const AddrColumn *c = ColumnNamed(m_columns, QLatin1String(entry.field))) text = c->title;
        auto *label = new QLabel(text.isEmpty() ? QLatin1String(entry.field) : text, page);
        label->setBuddy(box);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (entry.kind == Kind::Memo) {
            // A memo starts on the next free row and spans all five columns after its label. With
            // 16 slots used, row = (16 + 2) / 3 = 6, and the next field starts at slot (6 + 1) * 3
            // = 21, the first slot of row 7. With 15 slots used, row 5 is still empty and is
            // taken.
            const int row = (at + pairs - 1) / pairs;
            grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
            grid->addWidget(box, row, 1, 1, pairs * 2 - 1);
            at = (row + 1) * pairs;
            continue;
        }
        grid->addWidget(label, at / pairs, (at % pairs) * 2);
        grid->addWidget(box, at / pairs, (at % pairs) * 2 + 1);
        ++at;
    }
    // The photo sits to the right of the three pairs, in column 6. Its caption is on row 0 and the
    // picture spans rows 1 to 5.
    if (std::string_view(name) == "TabSheet1") {
        auto *caption1 = new QLabel(QStringLiteral("照片(双击)"), page);
        caption1->setObjectName(QStringLiteral("lbPhoto"));
        photo->setParent(page);
        photo->setObjectName(QStringLiteral("photo"));
        photo->setFixedSize(120, 150);
        photo->setFrameShape(QFrame::Box);
        photo->setAlignment(Qt::AlignCenter);
        photo->setScaledContents(false);
        photo->installEventFilter(this);
        grid->addWidget(caption1, 0, pairs * 2, Qt::AlignHCenter);
        grid->addWidget(photo, 1, pairs * 2, 5, 1, Qt::AlignTop);
    }
    // An empty stretching row below the fields keeps them at the top of the scroll area.
    grid->setRowStretch(grid->rowCount(), 1);
    scroll->setWidget(page);
    addTab(scroll, QString::fromUtf8(caption));
    return scroll;
}

QWidget *AddrCardEditor::makeEditor(const Entry &entry, QWidget *page)
{
    const QString field = QString::fromLatin1(entry.field);
    // Keys are lower case, so every lookup in m_editors and m_fieldOf ignores the case of the
    // field names.
    const QString key = field.toLower();
    QWidget *box = nullptr;
    if (entry.kind == Kind::Line) {
        auto *line = new QLineEdit(page);
        // textEdited fires only when the user types, not on setText, so loading a card through
        // load() writes nothing back.
        connect(line, &QLineEdit::textEdited, this, [this, key](const QString &t) {
            write(key, t);
            if (key == QLatin1String("postcode") || key == QLatin1String("opostcode")) postalCodeEdited(key);
        });
        // Line editors post when editing finishes; no post happens while load is filling the
        // editors.
        connect(line, &QLineEdit::editingFinished, this, [this, key] {
            if (!m_loading) post();
            if (key == QLatin1String("name")) Q_EMIT nameLeft();
        });
        if (key == QLatin1String("nickname"))
            connect(line, &QLineEdit::textEdited, this, [this] { Q_EMIT nicknameEdited(); });
        box = line;
    } else if (entry.kind == Kind::Memo) {
        auto *memo = new QPlainTextEdit(page);
        memo->setFixedHeight(60);
        // setPlainText in load also fires textChanged; write ignores that call because m_loading
        // is set.
        connect(memo, &QPlainTextEdit::textChanged, this,
                [this, key, memo] { write(key, memo->toPlainText()); });
        memo->installEventFilter(this);
        box = memo;
    } else {
        auto *combo = new PickCombo(page);
        combo->setEditable(entry.kind != Kind::Fixed);
        if (key == QLatin1String("sex")) combo->addItems({QStringLiteral("男"), QStringLiteral("女")});
        if (key == QLatin1String("lvlno"))
            combo->addItems({QStringLiteral("一般"), QStringLiteral("重要"), QStringLiteral("较重要"),
                             QStringLiteral("很重要"), QStringLiteral("最重要")});
        if (key == QLatin1String("infosrc"))
            combo->addItems({QStringLiteral("朋友介绍"), QStringLiteral("报刊杂志"),
                             QStringLiteral("名片交流"), QStringLiteral("BBS"), QStringLiteral("邮件")});
        if (key == QLatin1String("daytype") || key == QLatin1String("mdaytype"))
            combo->addItems({QStringLiteral("农历"), QStringLiteral("阳历")});
        if (key == QLatin1String("chnchar")) combo->addItems(kAnimals);
        // A fixed list stores its 1-based index as text. Picking the second item writes "2", and
        // load maps "2" back to index 1. Text that is not a number gives index -1, which means no
        // selection.
        if (entry.kind == Kind::Fixed) {
            combo->setCurrentIndex(-1);
            connect(combo, &QComboBox::activated, this, [this, key](int index) {
                write(key, QString::number(index + 1));
                post();
            });
        } else {
            // An editable list writes as the user types and posts when an item is picked. The post
            // on leaving comes from the event filter installed on the combo and on its line.
            connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                    [this, key](const QString &t) { write(key, t); });
            connect(combo, &QComboBox::textActivated, this, [this, key](const QString &t) {
                write(key, t);
                post();
            });
            combo->installEventFilter(this);
            combo->lineEdit()->installEventFilter(this);
        }
        if (key == QLatin1String("duty"))
            combo->beforePopup = [this, combo] {
                combo->clear();
                combo->addItems(DistinctValues(*m_book, QStringLiteral("Duty")));
                load();
                return true;
            };
        if (key == QLatin1String("infosrc"))
            combo->beforePopup = [this, combo] {
                // Values found in the book are added after the fixed sources, each only once.
                for (const QString &v : DistinctValues(*m_book, QStringLiteral("InfoSrc")))
                    if (combo->findText(v) < 0) combo->addItem(v);
                return true;
            };
        // Relations and groups hold several values, so their own checkable pickers replace the
        // plain list.
        if (entry.kind == Kind::Relate)
            combo->beforePopup = [this, combo] {
                openRelations(combo);
                return false;
            };
        if (entry.kind == Kind::Group)
            combo->beforePopup = [this, combo] {
                openGroups(combo);
                return false;
            };
        box = combo;
    }
    // Later editors of a field already shown on an earlier page are named after their page.
    box->setObjectName(m_editors.contains(key) ? field + QString::number(count() + 1) : field);
    m_editors.insert(key, box);
    m_fieldOf.insert(box, key);
    // The event filter moves the focus to the next-card button when one of these fields is left.
    if (leadsToNextCard(key)) box->installEventFilter(this);
    return box;
}

QWidget *AddrCardEditor::editor(const QString &field) const
{
    const QList<QWidget *> boxes = m_editors.values(field.toLower());
    return boxes.isEmpty() ? nullptr : boxes.last(); // QMultiHash lists the latest first
}

QString AddrCardEditor::value(const QString &field) const
{
    const TField f = m_book->FieldByName(field);
    // An unknown field reads as empty text.
    return f.isValid() ? f.AsString() : QString();
}

void AddrCardEditor::write(const QString &field, const QString &text)
{
    // Nothing is written while load fills the editors or while the book is closed.
    if (m_loading || !m_book->Active()) return;
    if (m_book->State() == DataSetState::Browse) {
        // An empty book gets a new record; otherwise the current record goes into edit state. If
        // that fails, the typed text is not stored.
        if (Status s = m_book->IsEmpty() ? m_book->Append() : m_book->Edit(); !s) {
            ShowFailure(QStringLiteral("SaveFailed"), s);
            return;
        }
        // The filing is remembered before the first change, so post can tell whether relations or
        // groups changed.
        rememberFiling();
    }
    (void)m_book->FieldByName(field).Assign(text); // a date still being typed waits for the rest
}

bool AddrCardEditor::post()
{
    const DataSetState state = m_book->State();
    // When there is nothing to post, the call counts as a success.
    if (state != DataSetState::Edit && state != DataSetState::Insert) return true;
    if (state == DataSetState::Insert && !m_book->Modified()) {
        m_book->Cancel(); // a new card left without a value is not kept
        return true;
    }
    // The post reloads the editor, which remembers the new filing: keep the old one first.
    const QString oldRelate = m_oldRelate, oldGroups = m_oldGroups;
    if (Status s = m_book->Post(); !s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return false;
    }
    filingMayHaveChanged(state == DataSetState::Insert, oldRelate, oldGroups);
    Q_EMIT cardPosted();
    return true;
}

void AddrCardEditor::rememberFiling()
{
    m_oldRelate = value(QStringLiteral("relate"));
    m_oldGroups = value(QStringLiteral("grpname"));
}

void AddrCardEditor::filingMayHaveChanged(bool added, const QString &oldRelate, const QString &oldGroups)
{
    // The current values become the baseline for the next edit. A new card always signals; an
    // edited card signals only when its relations or groups differ.
    m_oldRelate = value(QStringLiteral("relate"));
    m_oldGroups = value(QStringLiteral("grpname"));
    if (added || m_oldRelate != oldRelate || m_oldGroups != oldGroups)
        Q_EMIT filingChanged(oldRelate, oldGroups, added);
}

void AddrCardEditor::load()
{
    // m_loading stops the editors' change signals from writing their values back.
    m_loading = true;
    // A field with several editors is read once per editor, so all of its editors show the same
    // value.
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        const QString text = value(it.key());
        QWidget *box = it.value();
        // While the card is being edited, the focused editor keeps its text. This stops a reload
        // in mid-typing, for example after a picker or a postal fill, from overwriting it.
        if (box->hasFocus() && m_book->State() != DataSetState::Browse) continue;
        if (auto *line = qobject_cast<QLineEdit *>(box)) {
            if (line->text() != text) line->setText(text);
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(box)) {
            if (memo->toPlainText() != text) memo->setPlainText(text);
        } else if (auto *combo = qobject_cast<QComboBox *>(box)) {
            if (combo->isEditable())
                combo->setEditText(text);
            else
                combo->setCurrentIndex(text.toInt() - 1);
        }
    }
    m_loading = false;
    // After a post or a move, the record is in browse state and its filing becomes the baseline.
    if (m_book->State() == DataSetState::Browse) rememberFiling();
    if (currentWidget() == ShowTab) showDetails();
}

void AddrCardEditor::showDetails()
{
    StrGrid->clearContents();
    // Starts again from 30 empty rows, because the previous card may have shrunk the grid.
    StrGrid->setRowCount(30);
    const QList<std::pair<QString, QString>> details =
        CardDetails(*m_book, m_columns, GetLangStr(QStringLiteral("NameAbbr")));
    // The first 13 details fill columns 0 and 1, and the rest fill columns 2 and 3 from row 0.
    // With 20 details, the left half takes rows 0 to 12 and the right half rows 0 to 6, and the
    // grid keeps 13 rows.
    constexpr int leftRows = 13;
    int rows = 0;
    for (int i = 0; i < details.size(); ++i) {
        const int row = i < leftRows ? i : i - leftRows, column = i < leftRows ? 0 : 2;
        // Only the right half can pass row 29, from the 44th detail (index 43) on; details beyond
        // that are dropped.
        if (row >= 30) break;
        auto *title = new QTableWidgetItem(details.at(i).first + QStringLiteral(": "));
        title->setTextAlignment(Qt::AlignRight | Qt::AlignBottom);
        auto *text = new QTableWidgetItem(details.at(i).second);
        text->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        StrGrid->setItem(row, column, title);
        StrGrid->setItem(row, column + 1, text);
        rows = std::max(rows, row + 1);
    }
    StrGrid->setRowCount(rows);
}

void AddrCardEditor::showPicture(const QPixmap &picture)
{
    // A null picture clears the label. Any other picture is scaled to fit the 120 by 150 label
    // while keeping its aspect ratio.
    photo->setPixmap(picture.isNull()
                         ? QPixmap()
                         : picture.scaled(photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void AddrCardEditor::openRelations(QComboBox *box)
{
    // The list offers the combo's items plus every relation value found in the book. New values
    // are also added to the combo, so they stay offered.
    QStringList names = itemsOf(box);
    for (const QString &n : DistinctValues(*m_book, QStringLiteral("relate"), true))
        if (!names.contains(n)) {
            names << n;
            box->addItem(n);
        }
    // relate holds relations separated by ';'. Each listed relation found there starts ticked.
    const QStringList current = value(QStringLiteral("relate")).split(u';');
    const QSignalBlocker block(CLB);
    CLB->clear();
    for (const QString &n : std::as_const(names)) {
        auto *item = new QListWidgetItem(n, CLB);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(current.contains(n) ? Qt::Checked : Qt::Unchecked);
    }
    // The popup is at least 160 pixels wide and opens right under the combo box.
    CLB->setFixedWidth(std::max(box->width(), 160));
    CLB->move(box->mapToGlobal(QPoint(0, box->height())));
    CLB->show();
    CLB->setFocus();
}

void AddrCardEditor::relationsTicked()
{
    QStringList ticked;
    for (int i = 0; i < CLB->count(); ++i)
        if (CLB->item(i)->checkState() == Qt::Checked) ticked << CLB->item(i)->text();
    write(QStringLiteral("relate"), ticked.join(u';'));
    load();
}

void AddrCardEditor::openGroups(QComboBox *box)
{
    // A relation of the tree is listed when its name occurs in the card's relate text. Its groups
    // are listed as checkable children, ticked when the group name occurs in grpname.
    const QString relate = value(QStringLiteral("relate"));
    const QString groups = value(QStringLiteral("grpname"));
    const QSignalBlocker block(GrpTV);
    GrpTV->clear();
    for (const AddrRelationNode &r : m_tree->relations()) {
        // A relation absent from relate gets no node, so its groups cannot be ticked.
        if (!relate.contains(r.name)) continue;
        auto *top = new QTreeWidgetItem(GrpTV, {r.name});
        for (const AddrGroupNode &g : r.groups) {
            auto *child = new QTreeWidgetItem(top, {g.name});
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(0, groups.contains(g.name) ? Qt::Checked : Qt::Unchecked);
        }
    }
    GrpTV->expandAll();
    GrpTV->setFixedSize(std::max(box->width(), 180), 220);
    GrpTV->move(box->mapToGlobal(QPoint(0, box->height())));
    GrpTV->show();
    GrpTV->setFocus();
}

void AddrCardEditor::groupsTicked()
{
    const QString relate = value(QStringLiteral("relate"));
    // Builds one list per relation in the card's relate text, in the same order, and an empty list
    // for a relation not shown in the tree. JoinGroups builds the grpname text from the relations
    // and these lists.
    QList<QStringList> perRelation;
    for (const QString &name : relate.split(u';')) {
        QStringList ticked;
        for (int i = 0; i < GrpTV->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *top = GrpTV->topLevelItem(i);
            if (top->text(0) != name.trimmed()) continue;
            for (int c = 0; c < top->childCount(); ++c)
                if (top->child(c)->checkState(0) == Qt::Checked) ticked << top->child(c)->text(0);
        }
        perRelation << ticked;
    }
    write(QStringLiteral("grpname"), JoinGroups(relate, perRelation));
    load();
}

void AddrCardEditor::postalCodeEdited(const QString &field)
{
    // m_filling stops a postal fill from starting another one while it runs.
    if (m_filling) return;
    m_filling = true;
    // Decides whether the office place fields or the home place fields are filled.
    const bool office = field == QLatin1String("opostcode");
    // This runs on every edit of the code. Only when the lookup finds a place are the place fields
    // filled, the card posted and the editors reloaded.
    if (const auto place = LookUpPostalCode(dm().ZipCode, value(field))) {
        FillPostalPlace(*m_book, *place, office);
        post();
        load();
    }
    m_filling = false;
}

void AddrCardEditor::sexLeft(QComboBox *box)
{
    const QString text = box->currentText().trimmed();
    // "1" or "2" stands for the first or second item. Typing "2" shows and writes the text of the
    // second item.
    if (text == QLatin1String("1") || text == QLatin1String("2")) {
        box->setEditText(box->itemText(text.toInt() - 1));
        write(QStringLiteral("sex"), box->currentText());
    }
    // The card is posted whether or not a shortcut was typed.
    post();
}

bool AddrCardEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == photo && event->type() == QEvent::MouseButtonDblClick) {
        Q_EMIT photoDoubleClicked();
        return true;
    }
    // Closing a picker posts what its ticks wrote. The event is not consumed, so the popup hides
    // normally.
    if ((watched == CLB || watched == GrpTV) && event->type() == QEvent::Hide) {
        post();
        return false;
    }
    auto *box = qobject_cast<QWidget *>(watched);
    // Events of the line inside an editable combo are handled as the combo's own, so both map to
    // the combo's field.
    if (box && qobject_cast<QLineEdit *>(box) && qobject_cast<QComboBox *>(box->parentWidget()))
        box = box->parentWidget(); // the line of an editable combo box
    const QString field = m_fieldOf.value(box);
    // Widgets that are not field editors get the default handling.
    if (field.isEmpty()) return QTabWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && qobject_cast<QComboBox *>(box)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // In a combo box, Enter is consumed and a Tab key press is sent to the combo in its place.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &tab);
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // Focus moving to the combo's own drop-down list does not count as leaving the field, so
        // nothing is posted.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason) return false;
        // The sex shortcut runs when the sex combo's line loses focus. Any other combo box or memo
        // posts when left; line edits already post on editingFinished.
        if (field == QLatin1String("sex") && qobject_cast<QLineEdit *>(watched)) {
            sexLeft(static_cast<QComboBox *>(box));
        } else if (qobject_cast<QComboBox *>(box) || qobject_cast<QPlainTextEdit *>(box)) {
            post();
        }
        // Leaving the last field of a page with Tab jumps to the window's next-card button, which
        // is found by its object name.
        if (leadsToNextCard(field) && static_cast<QFocusEvent *>(event)->reason() == Qt::TabFocusReason)
            if (auto *next = window()->findChild<QWidget *>(QStringLiteral("btnNextCard"))) next->setFocus();
    }
    return QTabWidget::eventFilter(watched, event);
}

} // namespace tessarin
