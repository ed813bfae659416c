/*
 * Edits the recurrence rule of the current Task row. A unit choice (day, week, month, year)
 * switches a stacked page per unit. Each page offers a repeat every N units or N units after
 * completion; the week page adds weekday boxes and the month and year pages add day choices. Below
 * the pages sit the range's start and end. Every change goes straight into the row through
 * setField, and KeepCycNums rebuilds the CycNums description from the widgets, while loadPage
 * reads that text back into a page. fillDetailCaptions must run first: it sets the captions
 * loadPage matches and opens the stored unit. OK posts and saves; cancel writes back the seven
 * rule fields captured at construction.
 */
#include "scheduler/windows/TaskCycl.h"
#include "scheduler/windows/FormButton.h"

#include "platform/LangFile.h"
#include "platform/Session.h"
#include "scheduler/Log.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/windows/DateEdits.h"
#include "storage/GreenTbl.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

namespace tessarin
{

namespace
{

// Indexed by unit minus one. Page names also form object names such as "CycTypeWeek".
const char *const kPageNames[] = {"Day", "Week", "Month", "Year"};
const char *const kUnitKeys[] = {"unitday", "unitweek", "unitMon", "unitYear"};
const char *const kRestartUnitKeys[] = {"unitday", "unitWeek", "unitMon", "unitYear"};
// The highest count each unit's spin boxes allow, for example 100 on the week page.
const int kMaxCount[] = {1000, 100, 1000, 10};
// The fields that cancel restores.
const char *const kRuleFields[] = {"CycUnit",    "CycType",   "CycNums",   "RngBegDate",
                                   "RngEndType", "RngRepeat", "RngEndDate"};

void logged(const Status &status)
{
    logIfFailed(logScheduler, status, QStringLiteral("recurrence editor"));
}

// A count read from a description; 1 when it is no number.
int countOf(const QString &text)
{
    // "  3 " gives 3, while "", "x", "0" and "-2" all give 1.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 1;
}

QRadioButton *radio(const char *name, const QString &text, QButtonGroup *group, int id, QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    group->addButton(button, id);
    return button;
}

QButtonGroup *newGroup(const QString &name, QObject *parent)
{
    auto *group = new QButtonGroup(parent);
    group->setObjectName(name);
    return group;
}

} // namespace

TTaskCycFrm::TTaskCycFrm(TGnTbl &task, const QDate &anchor, QWidget *parent)
    : TaForm(parent), m_task(task), m_anchor(anchor)
{
    setObjectName(QStringLiteral("TaskCycFrm"));
    setWindowTitle(QStringLiteral("任务周期设置"));
    // Values are read before Edit, so reject can put back the rule as it stood on opening.
    for (const char *field : kRuleFields)
        m_original.append({QLatin1String(field), m_task.FieldByName(QLatin1String(field)).Value()});
    // An Edit failure is only logged, and the dialog opens anyway.
    logged(m_task.Edit());
    build();
}

void TTaskCycFrm::build()
{
    auto *unitBox = new QGroupBox(QStringLiteral(" 定期模式 "), this);
    unitBox->setObjectName(QStringLiteral("cycUnitBox"));
    cycUnit = newGroup(QStringLiteral("cycUnit"), this);
    auto *unitColumn = new QVBoxLayout(unitBox);
    const char16_t *const unitCaptions[] = {u"按天", u"按周", u"按月", u"按年"};
    // Button ids 1 to 4 match the stored CycUnit number and page index plus one.
    for (int u = 0; u < 4; ++u)
        unitColumn->addWidget(radio(qPrintable(QStringLiteral("cycUnit%1").arg(u + 1)),
                                    QString::fromUtf16(unitCaptions[u]), cycUnit, u + 1, unitBox));
    unitColumn->addStretch();

    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // Page u sits at stack index u-1, as Pages->setCurrentIndex in cycUnitClick expects.
    for (int u = 1; u <= 4; ++u)
        Pages->addWidget(buildPage(u));

    auto *begBox = new QGroupBox(QStringLiteral(" 开始方式 "), this);
    begBox->setObjectName(QStringLiteral("RngBegBox"));
    RngBegDate = newDateEdit("RngBegDate", begBox);
    auto *begLabel = new QLabel(QStringLiteral("开始日期"), begBox);
    begLabel->setBuddy(RngBegDate);
    auto *begRow = new QHBoxLayout(begBox);
    begRow->addWidget(begLabel);
    begRow->addWidget(RngBegDate);
    begRow->addStretch();

    auto *endBox = new QGroupBox(QStringLiteral(" 结束方式 "), this);
    endBox->setObjectName(QStringLiteral("RngEndBox"));
    RngEndType = newGroup(QStringLiteral("RngEndType"), this);
    RngRepeat = new QSpinBox(endBox);
    RngRepeat->setObjectName(QStringLiteral("RngRepeat"));
    // 0 to 9999 repeats.
    RngRepeat->setRange(0, 9999);
    RngEndDate = newOptionalDateEdit("RngEndDate", endBox);
    auto *endGrid = new QGridLayout(endBox);
    endGrid->addWidget(radio("RngEndType1", QStringLiteral("没有结束日期"), RngEndType, 1, endBox), 0, 0);
    endGrid->addWidget(radio("RngEndType2", QStringLiteral("重复固定次数"), RngEndType, 2, endBox), 1, 0);
    endGrid->addWidget(RngRepeat, 1, 1);
    endGrid->addWidget(radio("RngEndType3", QStringLiteral("指定结束日期"), RngEndType, 3, endBox), 2, 0);
    endGrid->addWidget(RngEndDate, 2, 1);

    btnOk = newButton("btnOk", u"确定", this);
    btnCancel = newButton("btnCancel", u"取消", this);
    btnHelp = newButton("btnHelp", u"帮助", this);
    btnOk->setDefault(true);

    auto *top = new QHBoxLayout;
    top->addWidget(unitBox);
    top->addWidget(Pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(begBox);
    layout->addWidget(endBox);
    layout->addLayout(buttons);

    // The rule's range fields.
    const auto field = [this](const char *name) { return m_task.FieldByName(QLatin1String(name)); };
    // Set before the connects below, so loading the stored values writes nothing back. An empty
    // start date shows the anchor date, which reaches the row only when the user changes it.
    RngBegDate->setDate(field("RngBegDate").AsDate().isValid() ? field("RngBegDate").AsDate() : m_anchor);
    // An end type outside 1 to 3 leaves no button checked, and OK then refuses to save until one
    // is chosen.
    if (QAbstractButton *end = RngEndType->button(field("RngEndType").AsInteger())) end->setChecked(true);
    RngRepeat->setValue(field("RngRepeat").AsInteger());
    setOptionalDate(RngEndDate, field("RngEndDate").AsDate());
    // Each range widget writes its field as soon as it changes.
    connect(RngBegDate, &QDateEdit::dateChanged, this, [this](const QDate &d) { setField("RngBegDate", d); });
    connect(RngEndType, &QButtonGroup::idClicked, this, [this](int id) { setField("RngEndType", id); });
    connect(RngRepeat, &QSpinBox::valueChanged, this, [this](int v) { setField("RngRepeat", v); });
    connect(RngEndDate, &QDateEdit::dateChanged, this,
            [this] { setField("RngEndDate", optionalDate(RngEndDate)); });

    connect(cycUnit, &QButtonGroup::idClicked, this, &TTaskCycFrm::cycUnitClick);
    connect(btnOk, &QPushButton::clicked, this, &TTaskCycFrm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TTaskCycFrm::btnCancelClick);
    // The help button has no topic of its own.
}

// Builds page u (1 to 4) and stores its widgets in pages[u-1]. The two mode buttons get ids 1
// (every) and 2 (after completion), matching the stored CycType.
QWidget *TTaskCycFrm::buildPage(int u)
{
    const QString name = QString::fromLatin1(kPageNames[u - 1]);
    auto *page = new QGroupBox(QStringLiteral(" 定期细节 "));
    page->setObjectName(name + QStringLiteral("Page"));
    Page &p = pages[u - 1];
    p.page = page;
    p.cycType = newGroup(QStringLiteral("CycType") + name, this);
    auto *every = radio(qPrintable(QStringLiteral("CycType%1Every").arg(name)), QStringLiteral("每"),
                        p.cycType, 1, page);
    auto *after = radio(qPrintable(QStringLiteral("CycType%1After").arg(name)),
                        QStringLiteral("任务完成后第"), p.cycType, 2, page);
    // Spin boxes on the month page use "Mon" in their object names rather than "Month".
    const QString shortName = u == 3 ? QStringLiteral("Mon") : name;
    p.everyNum = new QSpinBox(page);
    p.everyNum->setObjectName(shortName + QStringLiteral("EveryNum"));
    p.afterNum = new QSpinBox(page);
    p.afterNum->setObjectName(shortName + QStringLiteral("AfterNum"));
    for (QSpinBox *spin : {p.everyNum, p.afterNum})
        spin->setRange(1, kMaxCount[u - 1]);
    const char *const unitLabels[] = {"lbDayDay", "lbWeekWeek", "lbMonth", "lbyearyear"};
    const char *const restartLabels[] = {"lbDayRestart", "lbWeekRestart", "lbMonRestart", "lbYearRestart"};
    // Their texts come from Misc once the window is translated.
    p.unitLabel = new QLabel(page);
    p.unitLabel->setObjectName(QLatin1String(unitLabels[u - 1]));
    p.restartLabel = new QLabel(page);
    p.restartLabel->setObjectName(QLatin1String(restartLabels[u - 1]));

    auto *grid = new QGridLayout(page);
    grid->addWidget(every, 0, 0);
    grid->addWidget(p.everyNum, 0, 1);
    grid->addWidget(p.unitLabel, 0, 2);
    grid->addWidget(after, 1, 0);
    grid->addWidget(p.afterNum, 1, 1);
    grid->addWidget(p.restartLabel, 1, 2);
    grid->setColumnStretch(3, 1);

    if (u == 2) {
        auto *days = new QGridLayout;
        const char16_t *const names[] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                         u"星期五", u"星期六", u"星期天"};
        for (int k = 0; k < 7; ++k) {
            cbWeek[k] = new QCheckBox(QString::fromUtf16(names[k]), page);
            cbWeek[k]->setObjectName(QStringLiteral("cbWeek%1").arg(k + 1));
            // Seven boxes in rows of four: Monday to Thursday, then Friday to Sunday.
            days->addWidget(cbWeek[k], k / 4, k % 4);
            connect(cbWeek[k], &QCheckBox::toggled, this, &TTaskCycFrm::KeepCycNums);
        }
        btnWorkDay = newButton("btnWorkDay", u"工作日", page);
        btnWeekAll = newButton("btnWeekAll", u"全选", page);
        btnWeekNone = newButton("btnWeekNone", u"全不选", page);
        btnWeekReverse = newButton("btnWeekReverse", u"反向", page);
        // m_loading stops each box's toggled signal from rebuilding the description seven times; a
        // single KeepCycNums runs after all boxes are set.
        const auto setDays = [this](const std::function<bool(int, bool)> &tick) {
            m_loading = true;
            for (int k = 0; k < 7; ++k)
                cbWeek[k]->setChecked(tick(k, cbWeek[k]->isChecked()));
            m_loading = false;
            KeepCycNums();
        };
        connect(btnWorkDay, &QPushButton::clicked, this,
                [setDays] { setDays([](int k, bool) { return k < 5; }); });
        connect(btnWeekAll, &QPushButton::clicked, this,
                [setDays] { setDays([](int, bool) { return true; }); });
        connect(btnWeekNone, &QPushButton::clicked, this,
                [setDays] { setDays([](int, bool) { return false; }); });
        connect(btnWeekReverse, &QPushButton::clicked, this,
                [setDays] { setDays([](int, bool on) { return !on; }); });
        auto *buttons = new QHBoxLayout;
        for (QPushButton *b : {btnWorkDay, btnWeekAll, btnWeekNone, btnWeekReverse})
            buttons->addWidget(b);
        grid->addLayout(days, 2, 0, 1, 4);
        grid->addLayout(buttons, 3, 0, 1, 4);
    } else if (u == 3 || u == 4) {
        QButtonGroup *group = newGroup(u == 3 ? QStringLiteral("MonDay") : QStringLiteral("YearDay"), this);
        const QString prefix = u == 3 ? QStringLiteral("MonDay") : QStringLiteral("YearDay");
        std::array<QRadioButton *, 3> choices{};
        for (int c = 0; c < 3; ++c) {
            // "X" until the task editor fills the captions from its date.
            choices[c] =
                radio(qPrintable(prefix + QString::number(c + 1)), QStringLiteral("X"), group, c, page);
            grid->addWidget(choices[c], 2 + c, 0, 1, 4);
        }
        // Only the button being checked triggers a rebuild, not the one being unchecked.
        connect(group, &QButtonGroup::idToggled, this, [this](int, bool on) {
            if (on) KeepCycNums();
        });
        if (u == 3) {
            MonDay = group;
            MonDay1 = choices[0], MonDay2 = choices[1], MonDay3 = choices[2];
        } else {
            YearDay = group;
            YearDay1 = choices[0], YearDay2 = choices[1], YearDay3 = choices[2];
        }
    }
    grid->setRowStretch(grid->rowCount(), 1);

    // Choosing a mode writes CycType and reloads the page, so the matching spin box is enabled and
    // filled from the stored text.
    connect(p.cycType, &QButtonGroup::idClicked, this, [this, u] {
        setField("CycType", pages[u - 1].cycType->checkedId());
        loadPage(u);
    });
    connect(p.everyNum, &QSpinBox::valueChanged, this, &TTaskCycFrm::KeepCycNums);
    connect(p.afterNum, &QSpinBox::valueChanged, this, &TTaskCycFrm::KeepCycNums);
    return page;
}

// Must run once the anchor date is known. Until it sets m_captionsFilled, KeepCycNums writes
// nothing.
void TTaskCycFrm::fillDetailCaptions()
{
    const RecurrenceTexts texts = RecurrenceTexts::fromLanguage();
    const std::array<DayChoice, 3> choices = {DayChoice::SameDayNumber, DayChoice::SameWeekday,
                                              DayChoice::SameLunarDate};
    const std::array<QRadioButton *, 3> monthButtons = {MonDay1, MonDay2, MonDay3};
    const std::array<QRadioButton *, 3> yearButtons = {YearDay1, YearDay2, YearDay3};
    for (int c = 0; c < 3; ++c) {
        monthButtons[c]->setText(monthDetail(choices[c], m_anchor, texts));
        yearButtons[c]->setText(yearDetail(choices[c], m_anchor, texts));
    }
    // The lunar-date choice is shown only in Chinese sessions. loadPage skips hidden buttons when
    // it matches a stored day.
    const bool lunar = session().isChinese();
    MonDay3->setVisible(lunar);
    YearDay3->setVisible(lunar);

    const QString plural = GetLangStr(QStringLiteral("PluralMark"));
    const QString restart = GetLangStr(QStringLiteral("Restart"));
    for (int u = 0; u < 4; ++u) {
        pages[u].unitLabel->setText(GetLangStr(QLatin1String(kUnitKeys[u])));
        // Each restart label is the unit word, the plural mark, a space, then the restart word.
        pages[u].restartLabel->setText(GetLangStr(QLatin1String(kRestartUnitKeys[u])) + plural + u' ' +
                                       restart);
    }
    m_captionsFilled = true;

    const QString stored = m_task.FieldByName(QStringLiteral("CycUnit")).AsString();
    const int u = stored.toInt();
    // A stored CycUnit that is not a number, or lies outside 1 to 4, opens the day page.
    cycUnitClick(u >= 1 && u <= 4 ? u : 1);
}

int TTaskCycFrm::unit() const
{
    // checkedId is -1 before any unit is chosen, and that reads as the day unit.
    return qMax(1, cycUnit->checkedId());
}

void TTaskCycFrm::cycUnitClick(int u)
{
    // Out-of-range ids fall back to the day unit, so button(u) and pages[u-1] are always valid.
    if (u < 1 || u > 4) u = 1;
    cycUnit->button(u)->setChecked(true);
    Pages->setCurrentIndex(u - 1);
    // Switching unit writes CycUnit at once; loadPage then fills the page from the stored CycNums.
    setField("CycUnit", cycUnitText(RepeatUnit(u)));
    loadPage(u);
}

void TTaskCycFrm::setField(const char *field, const QVariant &value)
{
    // Edit is called before every assignment, so setField still works after a Post. Both results
    // are only logged, never shown.
    logged(m_task.Edit());
    logged(m_task.FieldByName(QLatin1String(field)).Assign(value));
}

// Reads CycType and the CycNums text into page u's widgets, matching the words of the current
// language. m_loading is held so the widget changes made here do not rewrite the text. One
// KeepCycNums at the end rebuilds the description from what was loaded.
void TTaskCycFrm::loadPage(int u)
{
    const RecurrenceTexts t = RecurrenceTexts::fromLanguage();
    const QString c = m_task.FieldByName(QStringLiteral("CycNums")).AsString();
    const QString unitWord = std::array{t.unitDay, t.unitWeek, t.unitMon, t.unitYear}[u - 1];
    Page &p = pages[u - 1];
    const int type = m_task.FieldByName(QStringLiteral("CycType")).AsInteger();

    m_loading = true;
    if (QAbstractButton *b = p.cycType->button(type)) b->setChecked(true);
    p.everyNum->setEnabled(type == 1);
    p.afterNum->setEnabled(type == 2);
    if (type == 1) {
        int count = 1;
        // The count follows the every-word, whatever its length in the language in use.
        if (!t.every.isEmpty() && c.startsWith(t.every)) {
            if (u == 1) {
                if (c.endsWith(t.unitDay))
                    count = countOf(c.mid(t.every.size(), c.size() - t.every.size() - t.unitDay.size()));
            } else if (const qsizetype at = c.indexOf(unitWord + u'('); at > 0) {
                count = countOf(c.mid(t.every.size(), at - t.every.size()));
            }
        }
        p.everyNum->setValue(count);
    } else if (type == 2) {
        // After-completion texts read afterTaskEnd, the count, the unit word, then the restart
        // word. With no match, the count is 1.
        const QString tail = unitWord + t.restart;
        const qsizetype at = c.indexOf(tail);
        p.afterNum->setValue(at >= 1 && c.startsWith(t.afterTaskEnd)
                                 ? countOf(c.mid(t.afterTaskEnd.size(), at - t.afterTaskEnd.size()))
                                 : 1);
    }
    if (u == 2) {
        bool any = false;
        for (int k = 0; k < 7; ++k) {
            // Weekday k is ticked when its abbreviation followed by ';' appears in the text.
            const bool on = !t.abbrDay[k].isEmpty() && c.contains(t.abbrDay[k] + u';');
            cbWeek[k]->setChecked(on);
            any = any || on;
        }
        // A new weekly rule starts on the weekday of its date.
        if (!any && m_anchor.isValid()) cbWeek[m_anchor.dayOfWeek() - 1]->setChecked(true);
    } else if (u >= 3) {
        QButtonGroup *group = u == 3 ? MonDay : YearDay;
        QAbstractButton *ticked = nullptr;
        for (QAbstractButton *b : group->buttons())
            if (!ticked && !b->isHidden() && c.contains(b->text())) ticked = b;
        // A rule without a stored day keeps the day number of its date.
        (ticked ? ticked : group->button(0))->setChecked(true);
    }
    m_loading = false;
    KeepCycNums();
}

void TTaskCycFrm::KeepCycNums()
{
    // Skipped until the captions exist, and while a page is loading or the week boxes are being
    // set in bulk.
    if (!m_captionsFilled || m_loading) return;
    const int u = unit();
    const Page &p = pages[u - 1];
    const int type = p.cycType->checkedId();
    // With neither every nor after chosen on the shown page, nothing is written.
    if (type != 1 && type != 2) return;
    RecurrenceRule rule;
    rule.unit = RepeatUnit(u);
    rule.type = RepeatType(type);
    rule.count = type == 1 ? p.everyNum->value() : p.afterNum->value();
    // Weekdays and the day choice are copied into the rule for every unit.
    for (int k = 0; k < 7; ++k)
        rule.weekdays[k] = cbWeek[k]->isChecked();
    const int choice = (u == 4 ? YearDay : MonDay)->checkedId();
    // An unchecked group (-1) counts as choice 0.
    rule.dayChoice = DayChoice(qMax(0, choice));
    rule.anchor = m_anchor;
    setField("CycUnit", cycUnitText(rule.unit));
    setField("CycType", type);
    // CycUnit, CycType and the rebuilt description are written together on each call.
    setField("CycNums", recurrenceDescription(rule, RecurrenceTexts::fromLanguage()));
}

void TTaskCycFrm::btnOkClick()
{
    // Both the shown page's repeat mode and an end type must be chosen before anything is saved.
    if (pages[unit() - 1].cycType->checkedId() < 1) {
        ShowMsg(GetLangStr(QStringLiteral("CycSetMode")));
        return;
    }
    if (RngEndType->checkedId() < 1) {
        ShowMsg(GetLangStr(QStringLiteral("CycSetEnd")));
        return;
    }
    // Saving stores the task editor's changes so far as well; the row stays in edit.
    Status status = m_task.Post();
    if (status) status = m_task.SaveTable();
    // Edit runs even after a failed save, so the task editor's row stays in edit either way.
    logged(m_task.Edit());
    if (!status) {
        ShowFailure(QStringLiteral("SaveFailed"), status);
        return;
    }
    accept();
}

void TTaskCycFrm::btnCancelClick()
{
    reject();
}

// Cancel puts back the rule as it was when the editor opened; the task editor's own
// pending changes stay.
void TTaskCycFrm::reject()
{
    // Cleared first, so KeepCycNums writes no further description while the original fields are
    // put back.
    m_captionsFilled = false;
    for (const auto &[field, value] : m_original)
        setField(qPrintable(field), value);
    // Restored fields stay in edit and are not posted here.
    TaForm::reject();
}

} // namespace tessarin
