// TMainForm's standard editing actions: cut, copy, paste, select all and undo on the
// focused editor, and find and find next in the focused text editor.
#include "app/MAIN.h"

#include "platform/LangFile.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tessarin
{

namespace
{

// The line edit inside a combo box or spin box stands for its box.
QWidget *editorOf(QWidget *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->lineEdit()) return combo->lineEdit();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget)) return spin->findChild<QLineEdit *>();
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QTextEdit *>(widget) ||
        qobject_cast<QPlainTextEdit *>(widget))
        return widget;
    return nullptr;
}

template <typename Edit> void run(Edit *edit, int command)
{
    switch (command) {
    case 0:
        edit->cut();
        break;
    case 1:
        edit->copy();
        break;
    case 2:
        edit->paste();
        break;
    case 3:
        edit->selectAll();
        break;
    case 4:
        edit->undo();
        break;
    default:
        break;
    }
}

// Searches a text document from the cursor on, then once from its start.
template <typename Edit> bool findIn(Edit *edit, const QString &text)
{
    if (edit->find(text)) return true;
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::Start);
    edit->setTextCursor(cursor);
    return edit->find(text);
}

} // namespace

// The standard editing actions, for whichever editor has the focus; the tool windows rely
// on them. Editors handle their own keys first: these catch what the focused widget leaves.
void TMainForm::createEditActions()
{
    newAction("EditCut1", QKeySequence::Cut, [this] { editFocused(EditCommand::Cut); });
    newAction("EditCopy1", QKeySequence::Copy, [this] { editFocused(EditCommand::Copy); });
    newAction("EditPaste1", QKeySequence::Paste, [this] { editFocused(EditCommand::Paste); });
    newAction("EditSelectAll1", QKeySequence::SelectAll, [this] { editFocused(EditCommand::SelectAll); });
    newAction("EditUndo1", QKeySequence::Undo, [this] { editFocused(EditCommand::Undo); });
    newAction("SearchFind1", QKeySequence::Find, [this] { SearchFind1Execute(); });
    newAction("SearchFindNext1", QKeySequence::FindNext, [this] { findInFocusedEditor(m_findText); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (QWidget *editor = editorOf(now)) m_lastEditor = editor;
    });
}

QWidget *TMainForm::focusedEditor() const
{
    if (QWidget *editor = editorOf(QApplication::focusWidget())) return editor;
    // A menu or the find box may hold the focus now; the editor used last still counts.
    return m_lastEditor;
}

void TMainForm::editFocused(EditCommand command)
{
    QWidget *editor = focusedEditor();
    const int which = int(command);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        run(line, which);
    else if (auto *rich = qobject_cast<QTextEdit *>(editor))
        run(rich, which);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        run(plain, which);
}

void TMainForm::SearchFind1Execute()
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, GetLangStr(QStringLiteral("FindTitle")),
                              GetLangStr(QStringLiteral("FindWhat")), QLineEdit::Normal, m_findText, &ok);
    if (ok && !text.isEmpty()) findInFocusedEditor(text);
}

bool TMainForm::findInFocusedEditor(const QString &text)
{
    if (text.isEmpty()) return false;
    m_findText = text;
    QWidget *editor = focusedEditor();
    bool found = false;
    if (auto *rich = qobject_cast<QTextEdit *>(editor))
        found = findIn(rich, text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        found = findIn(plain, text);
    if (found)
        editor->setFocus(Qt::OtherFocusReason);
    else
        QApplication::beep();
    return found;
}

} // namespace tessarin
