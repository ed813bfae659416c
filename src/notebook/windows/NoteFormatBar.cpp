/*
 * Builds the editor's formatting toolbar and keeps it in step with the editor in both directions.
 * Actions and controls send changes into the QTextEdit through mergeFormat, setAlignment or
 * toggleBullet. The editor's format and cursor signals call showFormat, which sets the buttons,
 * font box and size box from the format at the cursor. showFormat changes the font and size boxes
 * only while they lack focus, and a size change is applied only while the size box has focus, so
 * the two directions do not feed into each other.
 */
#include "notebook/windows/NoteFormatBar.h"

#include <QAction>
#include <QActionGroup>
#include <QFontComboBox>
#include <QImageReader>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>

namespace tessarin
{

namespace
{

// Sizes up to this are refused: the text would be unreadable.
constexpr int kSmallestSize = 6;

} // namespace

NoteFormatBar::NoteFormatBar(QTextEdit *editor, QWidget *parent) : QToolBar(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("FormatToolbar"));
    FontName = new QFontComboBox(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setCurrentFont(QFont(QStringLiteral("Times New Roman")));
    FontSize = new QSpinBox(this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // Sizes from 5 to 144 points are offered, starting at 11.
    FontSize->setRange(5, 144);
    FontSize->setValue(11);
    addWidget(FontName);
    addWidget(FontSize);
    addSeparator();
    // Cut through redo are plain commands and cannot be checked.
    tbCut = styleAction("tbCut", QStringLiteral("剪切"), {}, false);
    tbCopy = styleAction("tbCopy", QStringLiteral("复制"), {}, false);
    tbPaste = styleAction("tbPaste", QStringLiteral("粘贴"), {}, false);
    tbUndo = styleAction("tbUndo", QStringLiteral("撤消"), {}, false);
    tbRedo = styleAction("tbRedo", QStringLiteral("重做"), {}, false);
    addSeparator();
    tbBold = styleAction("tbBold", QStringLiteral("粗"), QStringLiteral("粗体"), true);
    tbItalic = styleAction("tbItalic", QStringLiteral("斜"), QStringLiteral("斜体"), true);
    tbUnderline = styleAction("tbUnderline", QStringLiteral("下划"), QStringLiteral("下划线"), true);
    QFont font = tbBold->font();
    font.setBold(true);
    tbBold->setFont(font);
    addSeparator();
    tbLeft = styleAction("tbLeft", QStringLiteral("左"), QStringLiteral("左对齐"), true);
    tbCenter = styleAction("tbCenter", QStringLiteral("中"), QStringLiteral("居中"), true);
    tbRight = styleAction("tbRight", QStringLiteral("右"), QStringLiteral("右对齐"), true);
    // The group makes the three alignment buttons exclusive.
    auto *alignment = new QActionGroup(this);
    for (QAction *a : {tbLeft, tbCenter, tbRight})
        alignment->addAction(a);
    tbBullet = styleAction("tbBullet", QStringLiteral("项目"), QStringLiteral("项目符号"), true);

    connect(tbCut, &QAction::triggered, m_editor, &QTextEdit::cut);
    connect(tbCopy, &QAction::triggered, m_editor, &QTextEdit::copy);
    connect(tbPaste, &QAction::triggered, m_editor, &QTextEdit::paste);
    connect(tbUndo, &QAction::triggered, m_editor, &QTextEdit::undo);
    connect(tbRedo, &QAction::triggered, m_editor, &QTextEdit::redo);
    connect(tbBold, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    connect(tbItalic, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    connect(tbUnderline, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    // Builds one slot for each alignment. Left and right add AlignAbsolute, so they keep their
    // side in right-to-left text.
    const auto align = [this](Qt::Alignment a) { return [this, a] { m_editor->setAlignment(a); }; };
    connect(tbLeft, &QAction::triggered, this, align(Qt::AlignLeft | Qt::AlignAbsolute));
    connect(tbCenter, &QAction::triggered, this, align(Qt::AlignHCenter));
    connect(tbRight, &QAction::triggered, this, align(Qt::AlignRight | Qt::AlignAbsolute));
    connect(tbBullet, &QAction::triggered, this, &NoteFormatBar::toggleBullet);
    connect(FontName, &QFontComboBox::textActivated, this, [this](const QString &family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeFormat(f);
    });
    connect(FontSize, &QSpinBox::valueChanged, this, [this](int size) {
        // Values set by showFormat arrive while the box lacks focus and are ignored here, as are
        // sizes of 6 or less.
        if (size <= kSmallestSize || !FontSize->hasFocus()) return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeFormat(f);
    });
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this, &NoteFormatBar::showFormat);
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, &NoteFormatBar::showFormat);
}

QAction *NoteFormatBar::styleAction(const char *name, const QString &text, const QString &hint,
                                    bool checkable)
{
    // The action is parented to the bar's parent widget and added to the bar.
    auto *action = new QAction(text, parentWidget());
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) action->setToolTip(hint);
    action->setCheckable(checkable);
    addAction(action);
    return action;
}

void NoteFormatBar::mergeFormat(const QTextCharFormat &format)
{
    // Without a selection the format goes to what is typed next, as the editor's default.
    m_editor->mergeCurrentCharFormat(format);
    // Focus goes back to the editor, which also takes it away from the font or size box.
    m_editor->setFocus();
}

void NoteFormatBar::toggleBullet()
{
    QTextCursor cursor = m_editor->textCursor();
    // One edit block makes the change a single undo step.
    cursor.beginEditBlock();
    if (QTextList *list = cursor.currentList()) {
        list->remove(cursor.block());
        QTextBlockFormat block = cursor.blockFormat();
        // Leaving a list also sets the block's indent to 0, so the former item does not keep the
        // list's indent.
        block.setIndent(0);
        cursor.setBlockFormat(block);
    } else {
        cursor.createList(QTextListFormat::ListDisc);
    }
    cursor.endEditBlock();
}

void NoteFormatBar::showFormat()
{
    const QTextCharFormat f = m_editor->currentCharFormat();
    // Bold shows as checked from Bold weight upward.
    tbBold->setChecked(f.fontWeight() >= QFont::Bold);
    tbItalic->setChecked(f.fontItalic());
    tbUnderline->setChecked(f.fontUnderline());
    tbBullet->setChecked(m_editor->textCursor().currentList() != nullptr);
    const Qt::Alignment a = m_editor->alignment();
    tbCenter->setChecked(a & Qt::AlignHCenter);
    tbRight->setChecked(a & Qt::AlignRight);
    // Left shows as checked whenever neither centre nor right is set, and that includes justified
    // text.
    tbLeft->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight)));
    // A point size of 0 means the format has none, and the box keeps its value.
    if (f.fontPointSize() > 0 && !FontSize->hasFocus()) FontSize->setValue(qRound(f.fontPointSize()));
    if (!f.fontFamilies().toStringList().isEmpty() && !FontName->hasFocus())
        FontName->setCurrentFont(QFont(f.fontFamilies().toStringList().first()));
}

bool NoteFormatBar::insertPicture(const QString &path)
{
    // Any format QImageReader can read is accepted. An unreadable file returns false and leaves
    // the document untouched.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) return false;
    m_editor->textCursor().insertImage(image);
    return true;
}

} // namespace tessarin
