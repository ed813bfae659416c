/*
 * Shows the reminder window. A single TPromptFrm, kept in g_prompt, lists the rows of the
 * TaskWatch query and lets the user open one in the registered task editor or move NextRmdTime
 * forward in Task for every listed row. ShowPrompt creates it on first use; its first show centres
 * it, fades it in and starts a two-second timer that keeps it on top unless another modal window
 * of the program is up. A postpone that posts closes the window, and closing clears g_prompt, so
 * the next ShowPrompt builds a new one.
 */
#include "scheduler/windows/Prompt.h"

#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"
#include "ui/FormRegistry.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace tessarin
{

namespace
{

// The one open prompt; being a QPointer, it reads null once the window is deleted.
QPointer<TPromptFrm> g_prompt;

const QString kTaskItemFrm = QStringLiteral("TTaskItemFrm");

struct Column {
    const char *field;
    const char16_t *title;
    int width;
};
// For each grid column, in display order: its field, its column title and its design width in
// pixels.
const Column kColumns[] = {
    {"priority", u"级", 21}, {"BegTime", u"开始", 39}, {"EndTime", u"结束", 39}, {"TaskDesc", u"内容", 178}};

// A modal dialog of the program other than one the prompt opened itself.
bool foreignModalUp(const QWidget *prompt)
{
    // Looks at the application's active modal widget; the prompt itself, or a widget whose parent
    // is the prompt, does not count.
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != prompt && modal->parentWidget() != prompt;
}

} // namespace

TPromptFrm::TPromptFrm(TQuery &taskWatch, TGnTbl &task)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), m_taskWatch(taskWatch), m_task(task)
{
    setObjectName(QStringLiteral("PromptFrm"));
    // Deleted when closed, so each ShowPrompt after a close builds a new instance.
    setAttribute(Qt::WA_DeleteOnClose);
    // Raised by a timer while the user may be typing elsewhere: it never takes the focus
    // by itself.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("日程安排提醒"));
    m_activeAtCreation = QApplication::activeWindow();

    Panel1 = new QLabel(QStringLiteral("　　以下项目是您今天或现在应当完成的任务或日程，请选择相应的操作。"),
                        this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setWordWrap(true);

    // The model reads the TaskWatch query and shows only the fields of kColumns, with their
    // titles.
    m_model = new TableModel(&m_taskWatch, this);
    QStringList fields;
    for (const Column &column : kColumns)
        fields.append(QString::fromLatin1(column.field));
    m_model->setColumns(fields);
    for (const Column &column : kColumns)
        m_model->setTitle(QString::fromLatin1(column.field), QString::fromUtf16(column.title));
    TaskGrid = new QTableView(this);
    TaskGrid->setObjectName(QStringLiteral("TaskGrid"));
    TaskGrid->setModel(m_model);
    TaskGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TaskGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TaskGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TaskGrid->setShowGrid(false);
    TaskGrid->verticalHeader()->hide();
    TaskGrid->horizontalHeader()->setStretchLastSection(true);
    connect(TaskGrid, &QTableView::doubleClicked, this, &TPromptFrm::btnTaskDetailClick);

    const auto button = [this](const char *name, const char16_t *caption, void (TPromptFrm::*click)()) {
        auto *b = new QPushButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, click);
        return b;
    };
    btnTaskDetail = button("btnTaskDetail", u"项目细节", &TPromptFrm::btnTaskDetailClick);
    btnDontRmd = button("btnDontRmd", u"不需再次提醒", &TPromptFrm::btnDontRmdClick);
    btn5Min = button("btn5Min", u"过5分后提醒", &TPromptFrm::btn5MinClick);
    btn15Min = button("btn15Min", u"过15分后提醒", &TPromptFrm::btn15MinClick);
    btn30Min = button("btn30Min", u"过30分后提醒", &TPromptFrm::btn30MinClick);
    btnHelp = button("btnHelp", u"帮助", &TPromptFrm::btnHelpClick);
    // Enter presses the five-minute postpone, and changeEvent puts the focus on this button
    // whenever the window is activated.
    btn5Min->setDefault(true);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnTaskDetail, btnDontRmd, btn5Min, btn15Min, btn30Min})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    auto *body = new QHBoxLayout;
    body->addWidget(TaskGrid, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addLayout(body, 1);
    resize(460, 250);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &TPromptFrm::Timer1Timer);
    // Each model reset redoes the column widths and the detail button's state; the direct call
    // covers the rows that are already there.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TPromptFrm::queryRefreshed);
    queryRefreshed();
}

TPromptFrm::~TPromptFrm()
{
    if (g_prompt == this) g_prompt = nullptr;
}

bool TPromptFrm::topmost() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TPromptFrm::setTopmost(bool on)
{
    if (topmost() == on) return;
    // Read before the flag change. An equal flag returns early, so the timer's call every two
    // seconds does nothing when the state is unchanged.
    const bool visible = isVisible();
    // Changing the flag hides the window; it comes back where it was, without the focus.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) show();
}

void TPromptFrm::queryRefreshed()
{
    // Every tick opens the query anew, which resets the grid's columns.
    // The design's widths, or a title's width where a language's title is wider.
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        TaskGrid->setColumnWidth(
            i, std::max(kColumns[i].width, TaskGrid->horizontalHeader()->sectionSizeHint(i)));
    // Details need at least one listed row and a registered task editor; without the factory the
    // button stays disabled.
    btnTaskDetail->setEnabled(m_model->rowCount() > 0 && bool(RegisteredForm(kTaskItemFrm)));
}

void TPromptFrm::placeOnScreen()
{
    QRect area;
    QWidget *main = MainWindow();
    // Centred over the main window while it is visible and not hidden in the tray, otherwise over
    // the primary screen's available area; with neither, the window stays where it is.
    if (main && !session().HiddenInTray && main->isVisible()) {
        area = main->rect();
        area.moveTopLeft(main->mapToGlobal(QPoint(0, 0)));
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) move(area.center() - rect().center());
}

void TPromptFrm::fadeIn()
{
    // Starts fully transparent and reaches opacity 1 over 600 ms; the animation deletes itself
    // when it stops.
    setWindowOpacity(0);
    auto *animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(600);
    animation->setEndValue(1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The window itself closes at once, so that nothing waits for it (a close it refused would
// stop the program from ending); a picture of it fades out in its place.
void TPromptFrm::fadeOutPicture()
{
    auto *picture = new QLabel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                            Qt::WindowDoesNotAcceptFocus);
    picture->setAttribute(Qt::WA_DeleteOnClose);
    picture->setAttribute(Qt::WA_ShowWithoutActivating);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // grab() captures the window as it looks now. The picture fades from the window's current
    // opacity to 0 over 400 ms, then closes, which deletes it.
    picture->setPixmap(grab());
    picture->setGeometry(geometry());
    picture->show();
    auto *animation = new QPropertyAnimation(picture, "windowOpacity", picture);
    animation->setDuration(400);
    animation->setStartValue(windowOpacity());
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, picture, &QWidget::close);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TPromptFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as a restore by the window system, and shows while the timer runs,
    // such as setTopmost's, skip the placement and the fade, so the window is not moved back to
    // the centre.
    if (event->spontaneous() || Timer1->isActive()) return;
    placeOnScreen();
    fadeIn();
    Timer1->start();
}

void TPromptFrm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) btn5Min->setFocus();
}

void TPromptFrm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    Timer1->stop();
    // Cleared at close time, before deletion, so Prompt() reports no prompt from here on.
    if (g_prompt == this) g_prompt = nullptr;
    ShowTrayAni(QStringLiteral("task"), false);
    if (isVisible()) fadeOutPicture();
    if (m_activeAtCreation && m_activeAtCreation->isVisible()) m_activeAtCreation->activateWindow();
}

bool TPromptFrm::ChangeNextRmd(const QDateTime &moment)
{
    const int id = m_taskWatch.FieldIndex(QStringLiteral("TaskID"));
    QList<int> ids;
    // TaskIDs are collected over the whole query first; only after that are the Task rows located
    // and edited.
    for (m_taskWatch.First(); !m_taskWatch.Eof(); m_taskWatch.Next())
        ids.append(m_taskWatch.FieldAt(id).AsInteger());
    for (int taskId : ids) {
        // Anniversary rows are listed but gone from Task by now.
        if (!m_task.Locate(QStringLiteral("TaskID"), taskId)) continue;
        Status status = m_task.Edit();
        if (status && !m_task.FieldByName(QStringLiteral("NextRmdTime")).setValue(moment))
            status = Status::error(QStringLiteral("NextRmdTime"));
        if (status) status = m_task.Post();
        // On the first failure, the row's edit is cancelled, the message is shown and false is
        // returned; rows posted before it keep the new time.
        if (!status) {
            m_task.Cancel();
            ShowMsg(status.message());
            return false;
        }
    }
    return true;
}

void TPromptFrm::postpone(int seconds)
{
    // The window closes only when every listed row was posted; otherwise it stays up with its
    // list.
    if (ChangeNextRmd(Clock::now().addSecs(seconds))) close();
}

void TPromptFrm::btnDontRmdClick()
{
    // The no-reminder button postpones by 24 hours rather than clearing the reminder.
    postpone(24 * 3600);
}

void TPromptFrm::btn5MinClick()
{
    postpone(5 * 60);
}

void TPromptFrm::btn15MinClick()
{
    postpone(15 * 60);
}

void TPromptFrm::btn30MinClick()
{
    postpone(30 * 60);
}

void TPromptFrm::btnHelpClick()
{
    ShowHelp(GetLangStr(QStringLiteral("CalendarPrompt")));
}

void TPromptFrm::btnTaskDetailClick()
{
    const FormFactory create = RegisteredForm(kTaskItemFrm);
    const QModelIndex current = TaskGrid->currentIndex();
    if (!create || !current.isValid()) return;
    const int taskId =
        m_taskWatch.valueAt(current.row(), m_taskWatch.FieldIndex(QStringLiteral("TaskID"))).toInt();
    // A TaskID of 0, or one missing from Task, opens nothing; Locate leaves the found row current
    // in Task.
    if (taskId == 0 || !m_task.Locate(QStringLiteral("TaskID"), taskId)) return;
    const std::unique_ptr<QWidget> editor(create());
    editor->setProperty("tessarinFormClass", kTaskItemFrm); // how the main window tells the editor is open
    ApplyLanguage(editor.get());
    // While the modal editor runs, the prompt is not kept on top, so the editor is not hidden
    // behind it; the editor is deleted when btnTaskDetailClick returns.
    Timer1->stop();
    setTopmost(false);
    if (auto *dialog = qobject_cast<QDialog *>(editor.get())) dialog->exec();
    setTopmost(true);
    Timer1->start();
}

void TPromptFrm::Timer1Timer()
{
    if (OpenFormRunning()) return;
    // A message box or dialog of the program is never hidden behind the prompt.
    setTopmost(!foreignModalUp(this));
    QWidget *active = QApplication::activeWindow();
    // When the prompt or the main window is active, nothing more is done. Otherwise a minimised
    // prompt is restored and the window that was active is activated again, so the restore does
    // not take the focus.
    if (active == this || active == MainWindow()) return;
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (active) active->activateWindow();
    }
}

TPromptFrm *Prompt()
{
    return g_prompt;
}

TPromptFrm *ShowPrompt()
{
    if (!g_prompt) {
        if (!hasDm()) return nullptr;
        // Needs the data module: without it no prompt is made and null is returned. The prompt is
        // bound to the module's TaskWatch query and Task table.
        g_prompt = new TPromptFrm(dm().TaskWatch, dm().Task);
        ApplyLanguage(g_prompt);
    }
    g_prompt->show();
    return g_prompt;
}

void ClosePrompt()
{
    if (g_prompt) g_prompt->close();
}

} // namespace tessarin
