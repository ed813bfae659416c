/*
 * Attaches behaviour to existing controls without subclassing them: a focusChanged connection for
 * entering and leaving, an event filter for Enter, a Tab key sent to move on, a password echo
 * style, and a folder dialog. The connection and the filter are both tied to the control as
 * context or parent, so they end with it.
 */
#include "app/FormInput.h"

#include "platform/ProgramFolder.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>

namespace tessarin
{

namespace
{

bool within(const QWidget *control, const QWidget *widget)
{
    // True for the control itself or any child of it, such as a combo box's line edit; false for
    // null.
    return widget && (widget == control || control->isAncestorOf(widget));
}

class EnterKeyFilter : public QObject
{
public:
    EnterKeyFilter(QObject *parent, std::function<void()> handler)
        : QObject(parent), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_handler();
                // Returning true consumes the key, so the dialog's default button never sees it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_handler;
};

} // namespace

void onFocusMoves(QWidget *control, std::function<void()> onEnter, std::function<void()> onExit)
{
    // The control is the connection's context, so the connection ends when the control is
    // destroyed. Changes to or from no focus, or between windows, return early.
    QObject::connect(qApp, &QApplication::focusChanged, control, [=](QWidget *old, QWidget *now) {
        if (!old || !now || old->window() != now->window()) return;
        const bool wasIn = within(control, old);
        const bool isIn = within(control, now);
        if (isIn && !wasIn && onEnter)
            onEnter();
        else if (wasIn && !isIn && onExit)
            onExit();
    });
}

void onEnterKey(QWidget *control, std::function<void()> handler)
{
    auto *filter = new EnterKeyFilter(control, std::move(handler));
    control->installEventFilter(filter);
    // An editable combo gets the same filter on its line edit, because that is where the key
    // arrives when it has the focus.
    if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(filter);
}

void enterMovesFocus(const QList<QWidget *> &controls)
{
    for (QWidget *control : controls)
        onEnterKey(control, [control] {
            // Tab moves on exactly as the keyboard does, skipping hidden and disabled controls.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QWidget *focus = QApplication::focusWidget();
            // The Tab goes to the focused child when it lies within the control, otherwise to the
            // control itself.
            QCoreApplication::sendEvent(within(control, focus) ? focus : control, &tab);
        });
}

void showAsterisks(QLineEdit *box)
{
    box->setEchoMode(QLineEdit::Password);
    // 42 is the character code of '*'.
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

QString BrowseForFolder(QWidget *parent, const QString &folder, const QString &caption, const QString &prompt)
{
    QFileDialog dialog(parent, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!prompt.isEmpty()) dialog.setLabelText(QFileDialog::LookIn, prompt);
    const QString chosen = RunFileDialog(dialog);
    // The working folder is restored whether the dialog was cancelled or not.
    QDir::setCurrent(appPath());
    return chosen;
}

} // namespace tessarin
