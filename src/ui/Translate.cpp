/*
 * Pushes the active language file's texts onto windows: a window's object name picks the section,
 * and each child's object name plus a suffix (.C, .H, .c, .lines[i], .items[i]) picks the key.
 * TranslateForms walks every child except nested windows and lets FormTranslator set each kind of
 * text, with menu bar item names last. ApplyLanguage opens the language file on first use,
 * translates one window and marks it with a property that TaForm checks. openForms lists the named
 * top-level windows and the named contents of their MDI frames.
 */
#include "ui/Translate.h"

#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/TableModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

namespace tessarin
{

namespace
{

const char *const kAppliedProperty = "tessarinLanguageApplied";
// Only the first five actions of a menu bar take names from the file; later ones keep their
// captions.
constexpr int kMenuBarItems = 5;

// A window of its own inside another: a dialog or a frame in a multiple-document area.
// Menus are popup windows too, but they belong to the window that holds them.
bool isOtherForm(const QObject *object)
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    if (!widget) return false;
    return (widget->isWindow() && !qobject_cast<const QMenu *>(widget)) ||
           qobject_cast<const QMdiSubWindow *>(widget);
}

// Depth-first walk: a nested window and everything under it is skipped, since it is translated
// under its own section.
template <typename Visit> void forEachComponent(QObject *parent, const Visit &visit)
{
    for (QObject *child : parent->children()) {
        if (isOtherForm(child)) continue;
        visit(child);
        forEachComponent(child, visit);
    }
}

class FormTranslator
{
public:
    // Keeps a reference to the language file, so the file must stay alive while the translator is
    // used.
    FormTranslator(const LangFile &lang, const QString &section) : m_lang(lang), m_section(section) {}

    QString text(const QString &key) const { return m_lang.text(m_section, key); }

    void caption(QObject *object, const QString &name) const
    {
        const QString value = text(name + QStringLiteral(".C"));
        // An empty value means no entry, and the control keeps its text; every method below
        // follows the same rule.
        if (value.isEmpty()) return;
        // Only the first matching type takes the caption; a widget that matches none and is not a
        // tab page is left unchanged.
        if (auto *button = qobject_cast<QAbstractButton *>(object))
            button->setText(value);
        else if (auto *label = qobject_cast<QLabel *>(object))
            label->setText(value);
        else if (auto *menu = qobject_cast<QMenu *>(object))
            menu->setTitle(value);
        else if (auto *action = qobject_cast<QAction *>(object))
            action->setText(value);
        else if (auto *group = qobject_cast<QGroupBox *>(object))
            group->setTitle(value);
        else if (QTabWidget *tabs = tabWidgetOfPage(object))
            tabs->setTabText(tabs->indexOf(static_cast<QWidget *>(object)), value);
    }

    void hint(QObject *object, const QString &name) const
    {
        const QString value = text(name + QStringLiteral(".H"));
        if (value.isEmpty()) return;
        if (auto *widget = qobject_cast<QWidget *>(object))
            widget->setToolTip(value);
        else if (auto *action = qobject_cast<QAction *>(object))
            action->setToolTip(value);
    }

    // A label that names an edit box takes the box's ".c" text.
    void buddyLabel(QObject *object) const
    {
        auto *label = qobject_cast<QLabel *>(object);
        // Called before the name check in TranslateForms, so an unnamed label still takes its
        // buddy's text; a named label with its own .C entry then overwrites it.
        if (!label || !label->buddy() || isUntranslated(label->buddy()->objectName())) return;
        const QString value = text(label->buddy()->objectName() + QStringLiteral(".c"));
        if (!value.isEmpty()) label->setText(value);
    }

    void memoLines(QObject *object, const QString &name) const
    {
        auto *plain = qobject_cast<QPlainTextEdit *>(object);
        auto *rich = qobject_cast<QTextEdit *>(object);
        if (!plain && !rich) return;
        // Only as many keys as the memo has lines are looked up: a three-line memo reads .lines[0]
        // to .lines[2], and extra entries in the file are ignored.
        QStringList lines = (plain ? plain->toPlainText() : rich->toPlainText()).split(u'\n');
        bool changed = false;
        for (int i = 0; i < lines.size(); ++i) {
            const QString value = text(name + QStringLiteral(".lines[%1]").arg(i));
            if (!value.isEmpty() && value != lines[i]) {
                lines[i] = value;
                changed = true;
            }
        }
        // A memo whose lines all match already is not rewritten.
        if (!changed) return;
        if (plain)
            plain->setPlainText(lines.join(u'\n'));
        else
            rich->setPlainText(lines.join(u'\n'));
    }

    void items(QObject *object, const QString &name) const
    {
        auto item = [&](int i) { return text(name + QStringLiteral(".items[%1]").arg(i)); };
        if (auto *combo = qobject_cast<QComboBox *>(object)) {
            for (int i = 0; i < combo->count(); ++i)
                if (const QString value = item(i); !value.isEmpty()) combo->setItemText(i, value);
        } else if (auto *list = qobject_cast<QListWidget *>(object)) {
            for (int i = 0; i < list->count(); ++i)
                if (const QString value = item(i); !value.isEmpty()) list->item(i)->setText(value);
        } else if (auto *group = qobject_cast<QButtonGroup *>(object)) {
            // Buttons are matched by their position in the group's button list.
            const QList<QAbstractButton *> buttons = group->buttons();
            for (int i = 0; i < buttons.size(); ++i)
                if (const QString value = item(i); !value.isEmpty()) buttons[i]->setText(value);
        }
    }

    // Runs after the menus' own captions, so the bar's names for its items win.
    void menuBarItems(QMenuBar *bar) const
    {
        const QList<QAction *> actions = bar->actions();
        // qMin keeps the loop inside a short bar: three actions read .items[0] to .items[2].
        for (int i = 0; i < qMin(kMenuBarItems, int(actions.size())); ++i) {
            const QString value = text(bar->objectName() + QStringLiteral(".items[%1]").arg(i));
            if (!value.isEmpty()) actions[i]->setText(value);
        }
    }

    void columnTitles(QObject *object, const QString &name) const
    {
        auto *view = qobject_cast<QAbstractItemView *>(object);
        if (!view) return;
        QAbstractItemModel *model = view->model();
        // Proxy models are unwound down to their source, so a sorted or filtered view still
        // reaches its TableModel.
        while (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
            model = proxy->sourceModel();
        auto *table = qobject_cast<TableModel *>(model);
        if (!table || !table->dataSet()) return;
        for (int column = 0; column < table->columnCount(); ++column) {
            // The key uses the field's name, not the column position: field Name in view grid
            // reads grid.Name.c, whichever column shows it.
            const QString field = table->dataSet()->FieldAt(table->fieldIndexOfColumn(column)).FieldName();
            const QString value = text(name + u'.' + field + QStringLiteral(".c"));
            if (!value.isEmpty()) table->setTitle(field, value);
        }
    }

    static bool isUntranslated(const QString &name)
    {
        // Empty names and names starting with "out" take no texts from the file.
        return name.isEmpty() || name.startsWith(QStringLiteral("out"));
    }

private:
    static QTabWidget *tabWidgetOfPage(QObject *object)
    {
        auto *page = qobject_cast<QWidget *>(object);
        auto *stack = page ? qobject_cast<QStackedWidget *>(page->parentWidget()) : nullptr;
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        // The indexOf check rejects a widget whose grandparent is a tab widget but that is not one
        // of its pages.
        return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
    }

    const LangFile &m_lang;
    QString m_section;
};

} // namespace

void TranslateForms(const QList<QWidget *> &windows)
{
    const LangFile &lang = ActiveLangFile();
    for (QWidget *window : windows) {
        const FormTranslator form(lang, window->objectName());
        // The window's own title key is just "C" in its section.
        if (const QString title = form.text(QStringLiteral("C")); !title.isEmpty())
            window->setWindowTitle(title);
        QList<QMenuBar *> menuBars;
        forEachComponent(window, [&form, &menuBars](QObject *object) {
            form.buddyLabel(object);
            const QString name = object->objectName();
            if (FormTranslator::isUntranslated(name)) return;
            form.caption(object, name);
            form.hint(object, name);
            form.memoLines(object, name);
            form.items(object, name);
            form.columnTitles(object, name);
            // Bars are handled after the walk, so their .items[i] names override the captions
            // their menus got during it.
            if (auto *bar = qobject_cast<QMenuBar *>(object)) menuBars << bar;
        });
        for (QMenuBar *bar : std::as_const(menuBars))
            form.menuBarItems(bar);
    }
}

void ApplyLanguage(QWidget *window)
{
    if (!LangFileLoaded()) {
        // The language name comes from the system settings, with the session's value as default,
        // and the file is that name with ".ini".
        session().LangName = GetSysStr(QStringLiteral("language"), session().LangName);
        OpenLangFile(session().LangName + QStringLiteral(".ini"));
    }
    window->setFont(QApplication::font("QMenu"));
    TranslateForms({window});
    window->setProperty(kAppliedProperty, true);
}

bool isLanguageApplied(const QWidget *window)
{
    return window->property(kAppliedProperty).toBool();
}

QList<QWidget *> openForms()
{
    QList<QWidget *> forms;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // Menus and unnamed windows are skipped, since an empty name would give an empty section.
        if (qobject_cast<QMenu *>(top) || top->objectName().isEmpty()) continue;
        forms << top;
        for (QMdiArea *area : top->findChildren<QMdiArea *>())
            for (QMdiSubWindow *sub : area->subWindowList())
                if (sub->widget() && !sub->widget()->objectName().isEmpty()) forms << sub->widget();
    }
    return forms;
}

} // namespace tessarin
