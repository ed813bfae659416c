// TNoteSeekFrm: finds notes by words of their titles (and, with chkBody, of their bodies
// through the full-text index) and a date range, over every group; the notes found become
// the notebook's list (found() tells the notebook). A body search lists its hits with the
// sentence that matched; choosing one makes it the notebook's current note. The title box
// offers the titles searched before, kept in Tessarin.ini.
#pragma once

#include "storage/Status.h"
#include "ui/TaForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTreeView;

namespace tessarin
{

class NoteHitModel;
class NoteTextIndex;

class TNoteSeekFrm : public TaForm
{
    Q_OBJECT
public:
    // `groups`: the captions of the notebook's group list.
    explicit TNoteSeekFrm(const QStringList &groups, QWidget *parent = nullptr);
    ~TNoteSeekFrm() override;

    QComboBox *notetitle, *group;
    QDateEdit *BegDate, *EndDate;
    QCheckBox *chkBody, *chkBegDate, *chkEndDate;
    QTreeView *HitList;
    QPushButton *btnSeek, *btnReset, *btnHelp, *btnClose;

public Q_SLOTS:
    void btnSeekClick();
    void btnResetClick();
    void btnHelpClick();
    void HitListActivated(const QModelIndex &index);

Q_SIGNALS:
    // Notes were found and are now the NoteBook filter.
    void found(int count);
    // A hit was chosen and is now the current NoteBook row.
    void noteChosen();

private:
    void enableSeek();
    void saveHistory();
    // The ids of the notes whose body holds `text`, the index brought in step first.
    Status bodyHits(const QString &text, QList<qint64> *ids);

    std::unique_ptr<NoteTextIndex> m_index;
    NoteHitModel *m_hits;
};

} // namespace tessarin
