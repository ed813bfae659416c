// The notebook's formatting toolbar over its rich-text editor: font name and size, cut,
// copy, paste, undo, redo, bold, italic, underline, alignment, bullets, and the picture
// and full-screen commands of the window. Styles apply to the selection, or to what is
// typed next when nothing is selected; the bar follows the format at the cursor.
#pragma once

#include <QToolBar>

class QAction;
class QFontComboBox;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;

namespace tessarin
{

class NoteFormatBar : public QToolBar
{
    Q_OBJECT
public:
    NoteFormatBar(QTextEdit *editor, QWidget *parent);

    QFontComboBox *FontName;
    QSpinBox *FontSize;
    QAction *tbCut, *tbCopy, *tbPaste, *tbUndo, *tbRedo, *tbBold, *tbItalic, *tbUnderline, *tbLeft, *tbCenter,
        *tbRight, *tbBullet;

    // Inserts a picture file at the cursor; false when it is no picture.
    bool insertPicture(const QString &path);

private:
    QAction *styleAction(const char *name, const QString &text, const QString &hint, bool checkable);
    void mergeFormat(const QTextCharFormat &format);
    void toggleBullet();
    void showFormat();

    QTextEdit *m_editor;
};

} // namespace tessarin
