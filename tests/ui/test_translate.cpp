// Window texts from a language file: every kind of component the key table names, the
// texts that must stay as designed, the dialog base class and the message boxes.
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/DataSet.h"
#include "storage/MemoryDatabase.h"
#include "storage/TableModel.h"
#include "support/TestSupport.h"
#include "ui/Messages.h"
#include "ui/TaForm.h"
#include "ui/Translate.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace tessarin;

namespace
{

const char *const kLanguage = R"([DemoFrm]
C=Demo window
Label1.C=First line*|*Second line
outLabel.C=must not appear
btnOK.C=&Confirm
btnOK.H=Confirms the demo
cbOption.C=An option
actSave.C=&Save all
actSave.H=Saves everything
mnFile.C=&File menu
mnLanguage.C=&Language
Bar.items[0]=Zero
Bar.items[1]=One
Bar.items[4]=Four
Bar.items[5]=Five is beyond the top five
TabSheet2.C=Second page
Group1.C=Grouped
Edit1.c=Labelled edit
Memo1.lines[0]=memo zero
Memo1.lines[2]=memo two
Combo1.items[1]=combo one
Radio1.items[0]=radio zero
List1.items[2]=list two
Grid1.TaskDesc.c=Description

[InnerFrm]
C=Inner window
Label1.C=Inner label

[Misc]
SoftName=Demo Soft
)";

// The object is owned by its Qt parent. Only buttons, labels and actions get a text, and if
// constexpr keeps the other types compiling even though they have no setText.
template <typename T, typename Parent> T *make(Parent *parent, const char *name, const QString &text = {})
{
    T *object = new T(parent);
    object->setObjectName(QString::fromLatin1(name));
    if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_base_of_v<QLabel, T> ||
                  std::is_base_of_v<QAction, T>)
        object->setText(text);
    return object;
}

// A window with one component of each kind, designed with placeholder texts.
struct DemoForm {
    MemoryDatabase mdb;
    TDataSet tasks{mdb, QStringLiteral("Task")};
    std::unique_ptr<TableModel> model;
    QDialog form;
    QMenu *fileMenu = nullptr;
    QMenu *subMenu = nullptr;

    DemoForm()
    {
        form.setObjectName(QStringLiteral("DemoFrm"));
        form.setWindowTitle(QStringLiteral("design title"));
        make<QLabel>(&form, "Label1", QStringLiteral("design label"));
        make<QLabel>(&form, "outLabel", QStringLiteral("design out"));
        // Has no key in the language, so it keeps its design text.
        make<QLabel>(&form, "Label9", QStringLiteral("design nine"));
        make<QPushButton>(&form, "btnOK", QStringLiteral("OK"));
        make<QCheckBox>(&form, "cbOption", QStringLiteral("option"));
        form.addAction(make<QAction>(&form, "actSave", QStringLiteral("save")));

        auto *bar = make<QMenuBar>(&form, "Bar");
        fileMenu = make<QMenu>(bar, "mnFile");
        fileMenu->setTitle(QStringLiteral("file"));
        bar->addMenu(fileMenu);
        // Five plain menus follow mnFile, making six bar entries. The language names entries 0, 1,
        // 4 and 5, and only indexes below five are applied.
        for (const char *title : {"one", "two", "three", "four", "five"})
            bar->addMenu(QString::fromLatin1(title));
        // Nested under fileMenu, yet it is still reached by the recursive findChild and translated
        // through mnLanguage.C.
        subMenu = make<QMenu>(fileMenu, "mnLanguage");
        subMenu->setTitle(QStringLiteral("language"));
        fileMenu->addMenu(subMenu);

        auto *tabs = make<QTabWidget>(&form, "Tabs");
        for (const char *page : {"TabSheet1", "TabSheet2"}) {
            // Created without a parent. addTab gives the page to the tab widget.
            auto *sheet = new QWidget;
            sheet->setObjectName(QString::fromLatin1(page));
            tabs->addTab(sheet, page == QByteArray("TabSheet1") ? QStringLiteral("page one")
                                                                : QStringLiteral("page two"));
        }
        make<QGroupBox>(&form, "Group1")->setTitle(QStringLiteral("group"));

        auto *edit = make<QLineEdit>(&form, "Edit1");
        // Edit1.c is expected on this buddy label, because a line edit shows no caption of its
        // own.
        make<QLabel>(&form, "Edit1Label", QStringLiteral("edit label"))->setBuddy(edit);
        make<QPlainTextEdit>(&form, "Memo1")->setPlainText(QStringLiteral("line zero\nline one\nline two"));
        make<QComboBox>(&form, "Combo1")->addItems({QStringLiteral("c0"), QStringLiteral("c1")});
        // A button group is not a widget. Its radio buttons are children of the form, and items[0]
        // reaches the first of them through the group.
        auto *radios = make<QButtonGroup>(&form, "Radio1");
        radios->addButton(new QRadioButton(QStringLiteral("r0"), &form));
        radios->addButton(new QRadioButton(QStringLiteral("r1"), &form));
        make<QListWidget>(&form, "List1")
            ->addItems({QStringLiteral("l0"), QStringLiteral("l1"), QStringLiteral("l2")});

        // The header of column 0 comes from Grid1.TaskDesc.c. Status has no key and keeps its
        // field name.
        tasks.FieldDefinitions = {strField(QStringLiteral("TaskDesc"), 100),
                                  strField(QStringLiteral("Status"), 20)};
        QVERIFY(tasks.CreateDataSet().ok());
        model = std::make_unique<TableModel>(&tasks);
        make<QTableView>(&form, "Grid1")->setModel(model.get());

        // A nested window with its own section. Translating DemoFrm leaves it alone until it is
        // passed to TranslateForms itself.
        auto *inner = make<QDialog>(&form, "InnerFrm");
        make<QLabel>(inner, "Label1", QStringLiteral("inner design"));
    }

    template <typename T> T *find(const char *name) const
    {
        return form.findChild<T *>(QString::fromLatin1(name));
    }
};

// `folder` must end in a separator, so that "language" becomes its subfolder.
void writeLanguage(const QString &folder, const QString &name, const QString &content)
{
    QVERIFY(QDir().mkpath(folder + QStringLiteral("language")));
    QFile file(folder + QStringLiteral("language/") + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(toGbk(content));
}

} // namespace

class TestTranslate : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::StagedFolder> m_folder;

private Q_SLOTS:
    void init()
    {
        session() = Session();
        CloseLangFile();
        m_folder = std::make_unique<test::StagedFolder>(false);
        writeLanguage(m_folder->path(), QStringLiteral("Demo.ini"), QString::fromUtf8(kLanguage));
        session().LangName = QStringLiteral("Demo");
        // Opens Demo.ini directly instead of relying on the lookup by LangName.
        OpenLangFile(QStringLiteral("Demo.ini"));
    }

    void cleanup()
    {
        // Clears the hooks that the tests install, so later tests do not pick up a stale hook.
        setMessageBoxHook({});
        setFileDialogHook({});
        m_folder.reset();
    }

    void everyKindOfComponent()
    {
        DemoForm demo;
        TranslateForms({&demo.form});

        QCOMPARE(demo.form.windowTitle(), QStringLiteral("Demo window"));
        QCOMPARE(demo.find<QLabel>("Label1")->text(), QStringLiteral("First line\nSecond line"));
        QCOMPARE(demo.find<QPushButton>("btnOK")->text(), QStringLiteral("&Confirm"));
        QCOMPARE(demo.find<QPushButton>("btnOK")->toolTip(), QStringLiteral("Confirms the demo"));
        QCOMPARE(demo.find<QCheckBox>("cbOption")->text(), QStringLiteral("An option"));
        QCOMPARE(demo.find<QAction>("actSave")->text(), QStringLiteral("&Save all"));
        QCOMPARE(demo.find<QAction>("actSave")->toolTip(), QStringLiteral("Saves everything"));
        QCOMPARE(demo.find<QTabWidget>("Tabs")->tabText(1), QStringLiteral("Second page"));
        QCOMPARE(demo.find<QGroupBox>("Group1")->title(), QStringLiteral("Grouped"));
        QCOMPARE(demo.find<QLabel>("Edit1Label")->text(), QStringLiteral("Labelled edit"));
        QCOMPARE(demo.find<QComboBox>("Combo1")->itemText(1), QStringLiteral("combo one"));
        QCOMPARE(demo.find<QButtonGroup>("Radio1")->buttons().at(0)->text(), QStringLiteral("radio zero"));
        QCOMPARE(demo.find<QListWidget>("List1")->item(2)->text(), QStringLiteral("list two"));
        QCOMPARE(demo.model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Description"));

        const QList<QAction *> bar = demo.find<QMenuBar>("Bar")->actions();
        // mnFile plus the five plain menus.
        QCOMPARE(bar.size(), 6);
        QCOMPARE(bar.at(0)->text(), QStringLiteral("Zero")); // the bar's name wins over mnFile.C
        QCOMPARE(demo.subMenu->title(), QStringLiteral("&Language"));
        QCOMPARE(bar.at(1)->text(), QStringLiteral("One"));
        QCOMPARE(bar.at(4)->text(), QStringLiteral("Four"));
        QCOMPARE(bar.at(5)->text(), QStringLiteral("five")); // only the first five are named
    }

    // A missing key, a missing memo line, an "out" name and another window keep the design.
    void designTextsThatStay()
    {
        DemoForm demo;
        TranslateForms({&demo.form});

        QCOMPARE(demo.find<QLabel>("Label9")->text(), QStringLiteral("design nine"));
        QCOMPARE(demo.find<QLabel>("outLabel")->text(), QStringLiteral("design out"));
        QCOMPARE(demo.find<QPlainTextEdit>("Memo1")->toPlainText(),
                 QStringLiteral("memo zero\nline one\nmemo two"));
        QCOMPARE(demo.find<QTabWidget>("Tabs")->tabText(0), QStringLiteral("page one"));
        QCOMPARE(demo.find<QComboBox>("Combo1")->itemText(0), QStringLiteral("c0"));
        QCOMPARE(demo.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Status"));
        auto *inner = demo.form.findChild<QDialog *>(QStringLiteral("InnerFrm"));
        QCOMPARE(inner->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("inner design"));
        // An unknown key reads as an empty string.
        QCOMPARE(GetLangStr(QStringLiteral("NoSuchKey")), QString());

        // Translated on its own, the inner window takes its InnerFrm section, both caption and
        // label.
        TranslateForms({inner});
        QCOMPARE(inner->windowTitle(), QStringLiteral("Inner window"));
        QCOMPARE(inner->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Inner label"));
    }

    // A dialog takes the language when first shown, unless it was translated before and
    // then set texts of its own.
    void dialogBaseClass()
    {
        TaForm plain;
        plain.setObjectName(QStringLiteral("InnerFrm"));
        auto *label = make<QLabel>(&plain, "Label1", QStringLiteral("design"));
        // Showing a TaForm that was never translated applies its section: Label1 takes InnerFrm's
        // text.
        plain.show();
        QCOMPARE(label->text(), QStringLiteral("Inner label"));
        // The dialog's font is set to the application font used for QMenu.
        QCOMPARE(plain.font(), QApplication::font("QMenu"));

        TaForm prepared;
        prepared.setObjectName(QStringLiteral("InnerFrm"));
        auto *runtime = make<QLabel>(&prepared, "Label1", QStringLiteral("design"));
        // Translating before the first show marks the dialog as done, so show() does not overwrite
        // the text set afterwards.
        ApplyLanguage(&prepared);
        runtime->setText(QStringLiteral("set at run time"));
        prepared.show();
        QCOMPARE(runtime->text(), QStringLiteral("set at run time"));
    }

    void messageBoxes()
    {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::WindowModality modality = Qt::NonModal;
        int answer = QMessageBox::Ok;
        // The hook stands in for running the box. It records how the box was set up and returns
        // `answer` as the button pressed.
        setMessageBoxHook([&](QMessageBox &box) {
            caption = box.windowTitle();
            text = box.text();
            icon = box.icon();
            modality = box.windowModality();
            return answer;
        });

        // Without a caption argument the box is titled with Misc.SoftName.
        ShowMsg(QStringLiteral("Saved."));
        QCOMPARE(caption, QStringLiteral("Demo Soft"));
        QCOMPARE(text, QStringLiteral("Saved."));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(modality, Qt::ApplicationModal);

        ShowMsg(QStringLiteral("Three failures"), QStringLiteral("黛岚个人助理"));
        QCOMPARE(caption, QStringLiteral("黛岚个人助理"));

        QVERIFY(AskOkCancel(QStringLiteral("Delete?")));
        // AskOkCancel pads the question with a leading newline and a trailing newline and space.
        QCOMPARE(text, QStringLiteral("\nDelete?\n "));
        QCOMPARE(icon, QMessageBox::Question);
        // With Cancel as the answer, AskOkCancel returns false.
        answer = QMessageBox::Cancel;
        QVERIFY(!AskOkCancel(QStringLiteral("Delete?")));
    }

    void openFileDialog()
    {
        QString title, filter, initial;
        setFileDialogHook([&](QFileDialog &dialog) {
            title = dialog.windowTitle();
            filter = dialog.nameFilters().join(u';');
            initial = dialog.selectedFiles().value(0);
            QDir::setCurrent(QDir::tempPath()); // a dialog may leave the working folder elsewhere
            return QStringLiteral("/somewhere/new.csv");
        });
        // The arguments are the initial name, the title, the filter description and the extension,
        // which combine into the filter "Text files (*.csv)".
        const QString chosen = AskOpenFile(QStringLiteral("MyTask"), QStringLiteral("Export to file"),
                                           QStringLiteral("Text files"), QStringLiteral("csv"));
        QCOMPARE(chosen, QStringLiteral("/somewhere/new.csv"));
        QCOMPARE(title, QStringLiteral("Export to file"));
        QCOMPARE(filter, QStringLiteral("Text files (*.csv)"));
        // The initial name is preselected as a path whose last part is MyTask.
        QVERIFY2(initial.endsWith(QStringLiteral("/MyTask")), qPrintable(initial));
        QCOMPARE(QDir::current().absolutePath() + u'/', QDir(appPath()).absolutePath() + u'/');

        // An empty answer from the dialog, meaning cancelled, makes AskOpenFile return an empty
        // string.
        setFileDialogHook([](QFileDialog &) { return QString(); });
        QCOMPARE(AskOpenFile({}, {}, QStringLiteral("Text files"), QStringLiteral("csv")), QString());
    }
};

QTEST_MAIN(TestTranslate)
#include "test_translate.moc"
