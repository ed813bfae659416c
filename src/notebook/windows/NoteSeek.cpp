/*
 * Builds note search terms from a title, optional body matching and optional start and end dates,
 * and runs them against NoteBook through TmpQry. A body search first opens the full-text index
 * (once per dialog) and brings it up to date, then passes the ids of matching notes as part of the
 * terms. Success emits found; after a body search the hits are also listed. Activating a hit
 * locates that note in NoteBook, emits noteChosen and closes the dialog. The titles searched are
 * kept as a history in the placement file.
 */
#include "notebook/windows/NoteSeek.h"

#include "notebook/NoteSearch.h"
#include "notebook/NoteTextIndex.h"
#include "notebook/NoteTextTokens.h"
#include "notebook/windows/NoteHitModel.h"
#include "notebook/windows/Placement.h"
#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "storage/datamod.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tessarin
{

namespace
{

// Section and key are joined as "section/key" for QSettings in both loading and saveHistory.
const QString kHistorySection = QStringLiteral("000");
const QString kHistoryKey = QStringLiteral("notetitle.Items");

// Pickers start at today and stay disabled until their checkbox turns them on (see the toggled
// connections).
QDateEdit *datePicker(const char *name, QWidget *parent)
{
    auto *picker = new QDateEdit(Clock::today(), parent);
    picker->setObjectName(QLatin1String(name));
    picker->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    picker->setCalendarPopup(true);
    picker->setEnabled(false);
    return picker;
}

QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // With auto-default off, Enter does not fire whichever button has focus; only btnSeek is made
    // the default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TNoteSeekFrm::TNoteSeekFrm(const QStringList &groups, QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("NoteSeekFrm"));
    setWindowTitle(QStringLiteral("笔记查找"));
    notetitle = new QComboBox(this);
    notetitle->setObjectName(QStringLiteral("notetitle"));
    notetitle->setEditable(true);
    // NoInsert keeps typed text out of the list; btnSeekClick alone adds titles to the history.
    notetitle->setInsertPolicy(QComboBox::NoInsert);
    {
        QSettings file = placementFile();
        notetitle->addItems(file.value(kHistorySection + QLatin1Char('/') + kHistoryKey).toStringList());
    }
    // The box opens empty. editTextChanged is connected only later, so btnSeek stays disabled.
    notetitle->setCurrentText(QString());
    group = new QComboBox(this);
    group->setObjectName(QStringLiteral("group"));
    group->addItems(groups);
    // Index -1 leaves the text empty, which btnSeekClick turns into group -1.
    group->setCurrentIndex(-1);
    group->setEnabled(false); // every search covers all groups
    BegDate = datePicker("BegDate", this);
    EndDate = datePicker("EndDate", this);
    chkBody = new QCheckBox(QStringLiteral("同时查找正文"), this);
    chkBody->setObjectName(QStringLiteral("chkBody"));
    chkBegDate = new QCheckBox(QStringLiteral("开始日期"), this);
    chkBegDate->setObjectName(QStringLiteral("chkBegDate"));
    chkEndDate = new QCheckBox(QStringLiteral("结束日期"), this);
    chkEndDate->setObjectName(QStringLiteral("chkEndDate"));

    auto *grid = new QGridLayout;
    auto *titleLabel = new QLabel(QStringLiteral("标题"), this);
    titleLabel->setBuddy(notetitle);
    auto *groupLabel = new QLabel(QStringLiteral("组别"), this);
    groupLabel->setBuddy(group);
    grid->addWidget(titleLabel, 0, 0);
    grid->addWidget(notetitle, 0, 1);
    grid->addWidget(chkBody, 1, 1);
    grid->addWidget(groupLabel, 2, 0);
    grid->addWidget(group, 2, 1);
    grid->addWidget(chkBegDate, 3, 0);
    grid->addWidget(BegDate, 3, 1);
    grid->addWidget(chkEndDate, 4, 0);
    grid->addWidget(EndDate, 4, 1);
    grid->setColumnStretch(1, 1);

    btnSeek = button("btnSeek", QStringLiteral("查找"), this);
    btnSeek->setDefault(true);
    btnSeek->setEnabled(false);
    btnReset = button("btnReset", QStringLiteral("清空条件"), this);
    btnHelp = button("btnHelp", QStringLiteral("帮助"), this);
    btnClose = button("btnClose", QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSeek);
    buttons->addWidget(btnReset);
    buttons->addStretch(1);
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnClose);
    m_hits = new NoteHitModel(this);
    HitList = new QTreeView(this);
    HitList->setObjectName(QStringLiteral("HitList"));
    HitList->setModel(m_hits);
    HitList->setRootIsDecorated(false);
    HitList->setUniformRowHeights(true);
    HitList->header()->setStretchLastSection(true);
    HitList->setColumnWidth(0, 140);
    // The hit list stays hidden until a body search finds something.
    HitList->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(HitList, 1);
    resize(420, sizeHint().height());
    if (QWidget *main = MainWindow()) move(main->geometry().center() - rect().center());

    connect(notetitle, &QComboBox::editTextChanged, this, &TNoteSeekFrm::enableSeek);
    connect(chkBegDate, &QCheckBox::toggled, BegDate, &QWidget::setEnabled);
    connect(chkEndDate, &QCheckBox::toggled, EndDate, &QWidget::setEnabled);
    connect(chkBegDate, &QCheckBox::toggled, this, &TNoteSeekFrm::enableSeek);
    connect(chkEndDate, &QCheckBox::toggled, this, &TNoteSeekFrm::enableSeek);
    connect(btnSeek, &QPushButton::clicked, this, &TNoteSeekFrm::btnSeekClick);
    connect(btnReset, &QPushButton::clicked, this, &TNoteSeekFrm::btnResetClick);
    connect(btnHelp, &QPushButton::clicked, this, &TNoteSeekFrm::btnHelpClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(HitList, &QTreeView::activated, this, &TNoteSeekFrm::HitListActivated);
    // Enter searches only under the same condition that enables the button.
    connect(notetitle->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (btnSeek->isEnabled()) btnSeekClick();
    });
}

TNoteSeekFrm::~TNoteSeekFrm() = default;

void TNoteSeekFrm::enableSeek()
{
    // A search needs a title or at least one date bound. An empty title with only the start date
    // checked is allowed.
    btnSeek->setEnabled(!notetitle->currentText().isEmpty() || chkBegDate->isChecked() ||
                        chkEndDate->isChecked());
}

void TNoteSeekFrm::btnSeekClick()
{
    const QString title = notetitle->currentText();
    // A title is added to the front of the history only when no exact, case-sensitive match
    // exists; existing entries keep their place.
    if (!title.isEmpty() && notetitle->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        notetitle->insertItem(0, title);
        notetitle->setCurrentIndex(0);
        saveHistory();
    }
    NoteSearchTerms terms;
    terms.title = title;
    terms.group = group->currentText().isEmpty() ? -1 : group->currentIndex();
    if (chkBegDate->isChecked()) terms.begin = BegDate->date();
    if (chkEndDate->isChecked()) terms.end = EndDate->date();
    // Body matching needs words, so with an empty title the search uses the dates alone even if
    // chkBody is checked.
    const bool body = chkBody->isChecked() && !title.isEmpty();
    if (body) {
        QList<qint64> ids;
        // If the index fails, the search stops before anything changes.
        if (Status s = bodyHits(title, &ids); !s) {
            ShowFailure(QStringLiteral("NoteIndexFailed"), s);
            return;
        }
        terms.bodyHits = ids;
    }
    int count = 0;
    QList<NoteHit> hits;
    if (Status s = runNoteSearch(dm().TmpQry, dm().NoteBook, terms, &count, &hits); !s) {
        ShowMsg(s.message());
        return;
    }
    // Hits are listed with their sentences after a body search only.
    if (body) {
        NoteTextIndex *index = m_index.get();
        // The callback keeps the index pointer and a copy of the title, and draws each sentence
        // from the index's stored text for that note.
        m_hits->setHits(hits, [index, title](qint64 id) { return matchingSentence(index->text(id), title); });
        // The list is shown and the window enlarged only the first time. qMax keeps any larger
        // size the user chose.
        if (count > 0 && HitList->isHidden()) {
            HitList->show();
            resize(qMax(width(), 600), qMax(height(), 420));
        }
    } else {
        m_hits->setHits({}, {});
        HitList->hide();
    }
    // With nothing found, found is not emitted, so the notebook's list stays as it was.
    if (count == 0) {
        ShowMsg(GetLangStr(QStringLiteral("NoNoteFound")));
        return;
    }
    ShowProgress(GetLangStr(QStringLiteral("NumOfFoundNote")) + QString::number(count), 0);
    Q_EMIT found(count);
}

Status TNoteSeekFrm::bodyHits(const QString &text, QList<qint64> *ids)
{
    // The index is opened on the first body search and kept; later searches only refresh it.
    if (!m_index) {
        auto index = std::make_unique<NoteTextIndex>();
        if (Status s = index->open(NoteTextIndex::userIndexPath()); !s) return s;
        m_index = std::move(index);
    }
    const QString reading = GetLangStr(QStringLiteral("IndexingNotes"));
    // Progress is done*100/total; for example, 30 of 120 gives 25. A total of 0 is skipped, so
    // there is no division by zero. User input is excluded while events run, so the window
    // repaints but no click can start a second search.
    const Status refreshed = m_index->refresh(dm().TmpQry, [&reading](int done, int total) {
        if (total == 0) return;
        ShowProgress(reading, done * 100 / total);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // Progress is cleared whether or not the refresh succeeded.
    ShowProgress(QString(), 0);
    if (!refreshed) return refreshed;
    return m_index->search(text, ids);
}

void TNoteSeekFrm::HitListActivated(const QModelIndex &index)
{
    const qint64 id = m_hits->idAt(index.row());
    // When the id can't be located, nothing is emitted and the dialog stays open.
    if (id < 0 || !dm().NoteBook.Locate(QStringLiteral("Id"), id)) return;
    Q_EMIT noteChosen();
    accept();
}

void TNoteSeekFrm::btnResetClick()
{
    notetitle->setCurrentText(QString());
    // The hit list and the saved history are left as they are.
    group->setCurrentIndex(-1);
    chkBody->setChecked(false);
    chkBegDate->setChecked(false);
    chkEndDate->setChecked(false);
    btnSeek->setEnabled(false);
}

void TNoteSeekFrm::btnHelpClick()
{
    ShowHelp(GetLangStr(QStringLiteral("NoteFind")));
}

void TNoteSeekFrm::saveHistory()
{
    // The whole list is written, newest first, replacing the stored one.
    QStringList items;
    for (int i = 0; i < notetitle->count(); ++i)
        items << notetitle->itemText(i);
    QSettings file = placementFile();
    file.setValue(kHistorySection + QLatin1Char('/') + kHistoryKey, items);
}

} // namespace tessarin
