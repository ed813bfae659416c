// The card editor of the address book window: the page control CardPage with its three
// pages of fields bound to the current card of AddrBook and the detail page. An editor
// writes its field as the user types (putting the card into edit state) and posts the card
// when the user leaves it. Choice lists, the relation and group pickers (CLB, GrpTV), the
// sex shortcut and the postal fill live here; the window hears what concerns the list.
#pragma once

#include "addressbook/AddrColumns.h"

#include <QHash>
#include <QTabWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPixmap;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QWidget;

namespace tessarin
{

class AddrGroupTree;
class TDataSet;

class AddrCardEditor : public QTabWidget
{
    Q_OBJECT
public:
    AddrCardEditor(TDataSet *book, const AddrColumns &columns, const AddrGroupTree *tree, QWidget *parent);

    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *ShowTab;
    QTableWidget *StrGrid;
    QLabel *photo; // the picture of the card; a double click picks one
    QListWidget *CLB;
    QTreeWidget *GrpTV;

    // The editor of a field on the first page where it appears (null when none).
    QWidget *editor(const QString &field) const;

    // Shows the current card's values in every editor (and the detail page when shown).
    void load();
    // Posts the card when it is being edited; false when the post was refused.
    bool post();
    // The detail list of the current card.
    void showDetails();
    void showPicture(const QPixmap &picture);

Q_SIGNALS:
    void nameLeft();
    void nicknameEdited();
    // The card's relations or groups changed from the old values to the current ones; a
    // new card (`added`) had none before.
    void filingChanged(const QString &oldRelate, const QString &oldGroups, bool added);
    void photoDoubleClicked();
    void cardPosted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Line, Choice, Fixed, Memo, Relate, Group };
    struct Entry {
        const char *field;
        const char *caption; // "" takes the definition's title
        Kind kind = Kind::Line;
    };
    QWidget *addPage(const char *name, const char *caption, const QList<Entry> &entries);
    QWidget *makeEditor(const Entry &entry, QWidget *page);
    void write(const QString &field, const QString &text);
    QString value(const QString &field) const;
    void openRelations(QComboBox *box);
    void openGroups(QComboBox *box);
    void relationsTicked();
    void groupsTicked();
    void postalCodeEdited(const QString &field);
    void sexLeft(QComboBox *box);
    void rememberFiling();
    void filingMayHaveChanged(bool added, const QString &oldRelate, const QString &oldGroups);

    TDataSet *m_book;
    AddrColumns m_columns;
    const AddrGroupTree *m_tree;
    QMultiHash<QString, QWidget *> m_editors; // lower-case field to its editors
    QHash<QWidget *, QString> m_fieldOf;
    bool m_loading = false;
    bool m_filling = false; // the postal fill's guard
    QString m_oldRelate, m_oldGroups;
};

} // namespace tessarin
