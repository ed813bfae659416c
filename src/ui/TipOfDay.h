// The tip of the day: a modal window that shows one usage tip of the active language at a
// time, a random one when it is shown, with buttons that step through all tips and wrap
// at both ends. The tips are the lines of the language's tip file (GBK, one per line).
#pragma once

#include "ui/TaForm.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tessarin
{

class TTipOfDayFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TTipOfDayFrm(QWidget *parent = nullptr);

    void setTips(const QStringList &tips);
    // Index of the tip shown, -1 while there is none.
    int tipIndex() const { return m_index; }

    bool showAtStart() const;
    void setShowAtStart(bool on);

protected:
    // Picks the tip at random each time the window is shown; without tips the window
    // says so and the step buttons are off.
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void btnLastClick();
    void btnNextClick();
    void btnCloseClick();

private:
    void showTip(int index);

    QStringList m_tips;
    int m_index = -1;

    QLabel *Image1;
    QLabel *Label1;
    QPlainTextEdit *Memo1;
    QCheckBox *cbShowAtStart;
    QPushButton *btnLast;
    QPushButton *btnNext;
    QPushButton *btnClose;
};

// The tip file of the language in use: the active language file's name with ".tip"
// (so a language name that fell back to English.ini uses English.tip).
QString TipFilePath();

// The non-blank lines of a tip file; empty when it is missing.
QStringList LoadTips(const QString &path);

// The Help command (and the start-up): shows the window modally with the tips of the
// active language and stores the "show at start-up" tick for the signed-in user,
// whichever way the window was closed.
void ShowTipOfDay(QWidget *parent = nullptr);

// Whether the start-up shows the tip: the tip file exists and the signed-in user has not
// switched it off.
bool ShowTipAtStartUp();

} // namespace tessarin
