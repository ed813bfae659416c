// Switching the language at run time: the setting, the open windows, the tool windows,
// and the address-card field definitions of the signed-in user.
#include "addressbook/AddrFieldDefs.h"
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/ZipArchive.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "ui/LanguageChoice.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <memory>

using namespace tessarin;

namespace
{

// A text of Qt's own, as message box buttons show it.
QString qtText(const char *text)
{
    // Looks the text up in the Qt translations currently installed under Qt's platform-theme
    // context, so it shows which Qt catalogue is loaded.
    return QCoreApplication::translate("QPlatformTheme", text);
}

// The kind of a folder, as the type column of a file dialog shows it.
QString folderKind(const QString &path)
{
    // The type that a fresh icon provider reports for the path, which follows the Folder entry of
    // the language file's QtTexts section.
    return QAbstractFileIconProvider().type(QFileInfo(path));
}

void writeGbk(const QString &path, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Language files are stored in the encoding that toGbk produces.
    file.write(toGbk(text));
}

QStringList titles(TGnTbl &table)
{
    QStringList result;
    // Walks every record from First to Eof and collects each Title in table order.
    for (table.First(); !table.Eof(); table.Next())
        result << table.FieldByName(QStringLiteral("Title")).AsString();
    return result;
}

// Writes reference field definitions under the member of one language.
void writeReference(Tdm &d, bool chinese, const QStringList &fieldTitles)
{
    // Picks which stored member AddrFld is bound to: AddrFld for Chinese, AddrFlden otherwise.
    // Fields are numbered from 1 and named f1, f2 and so on.
    d.setLanguageMembers(chinese);
    QVERIFY(d.AddrFld.OpenTable().ok());
    for (int i = 0; i < fieldTitles.size(); ++i) {
        QVERIFY(d.AddrFld.Append().ok());
        d.AddrFld.FieldByName(QStringLiteral("FldNo")).setValue(i + 1);
        d.AddrFld.FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("f%1").arg(i + 1));
        d.AddrFld.FieldByName(QStringLiteral("Title")).setValue(fieldTitles[i]);
        QVERIFY(d.AddrFld.Post().ok());
    }
    // Closing stores the table, so the definitions exist in the archive before any language switch
    // reads them.
    QVERIFY(d.AddrFld.CloseTable().ok());
}

} // namespace

class TestLanguageChoice : public QObject
{
    Q_OBJECT
private:
    // Rebuilt by init and freed by cleanup, so each test starts with its own folder and data
    // module.
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;
    QStringList m_messages;

private Q_SLOTS:
    void init()
    {
        session() = Session();
        CloseLangFile();
        m_folder = std::make_unique<test::StagedFolder>(false);
        const QString language = m_folder->path() + QStringLiteral("language/");
        QVERIFY(QDir().mkpath(language));
        QVERIFY(QDir().mkpath(m_folder->path() + QStringLiteral("dat")));
        // Both files hold the same keys: the software name, captions for MainForm and AboutBox,
        // Label1's caption under Label1.C, and the Folder text for Qt.
        writeGbk(language + QStringLiteral("English.ini"),
                 QStringLiteral(
                     "[Misc]\nSoftName=Tessarin\n[MainForm]\nC=Main\n[AboutBox]\nC=About\nLabel1.C=Welcome\n"
                     "[QtTexts]\nFolder=Folder\n"));
        writeGbk(
            language + QStringLiteral("中文(中国).ini"),
            QStringLiteral(
                "[Misc]\nSoftName=黛岚个人助理\n[MainForm]\nC=主窗口\n[AboutBox]\nC=关于\nLabel1.C=欢迎\n"
                "[QtTexts]\nFolder=文件夹\n"));

        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder->path());
        // The settings store lets the saved language be read back with GetSysStr. The
        // field-definitions hook makes a switch reload the user's address-card fields through
        // SetAddrFld.
        installSettingsStore(&m_dm->sysdef, &m_dm->SysQry);
        setDm(m_dm.get());
        setFieldDefinitionsHook(SetAddrFld);
        m_messages.clear();
        setMessageBoxHook([this](QMessageBox &box) {
            m_messages << box.text();
            return int(QMessageBox::Ok);
        });
        // Every test starts in simplified Chinese with its language file open.
        session().LangName = QStringLiteral("中文(中国)");
        OpenLangFile(QStringLiteral("中文(中国).ini"));
    }

    void cleanup()
    {
        // Hooks and the settings store are released before m_dm is destroyed, so nothing still
        // installed points into a freed data module.
        setMainWindowLanguageHooks({});
        setFieldDefinitionsHook({});
        setMessageBoxHook({});
        setDm(nullptr);
        installSettingsStore(nullptr, nullptr);
        m_dm.reset();
        m_folder.reset();
    }

    void retitlesOpenWindowsAndClosesToolWindows()
    {
        QMainWindow main;
        // Object names match section names in the language files, and Label1 matches the Label1.C
        // key.
        main.setObjectName(QStringLiteral("MainForm"));
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        auto *tool = new QWidget;
        tool->setObjectName(QStringLiteral("ToolFrm"));
        // Deleted on close, so when the switch closes the tool window it also leaves the list of
        // sub-windows.
        area->addSubWindow(tool)->setAttribute(Qt::WA_DeleteOnClose);
        QDialog about;
        about.setObjectName(QStringLiteral("AboutBox"));
        auto *label = new QLabel(&about);
        label->setObjectName(QStringLiteral("Label1"));
        main.show();
        about.show();
        // A first translation in Chinese gives the baseline that the switch must replace.
        TranslateForms(openForms());
        QCOMPARE(main.windowTitle(), QStringLiteral("主窗口"));
        QCOMPARE(label->text(), QStringLiteral("欢迎"));

        int refreshed = 0;
        // Only the second member of the hook pair is set here, and one switch calls it exactly
        // once; the first member is counted in the second half.
        setMainWindowLanguageHooks({{}, [&refreshed] { ++refreshed; }});
        ApplyLanguageChoice(QStringLiteral("English"));

        QCOMPARE(session().LangName, QStringLiteral("English"));
        QCOMPARE(GetSysStr(QStringLiteral("language"), {}), QStringLiteral("English"));
        QCOMPARE(main.windowTitle(), QStringLiteral("Main"));
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(label->text(), QStringLiteral("Welcome"));
        QVERIFY(area->subWindowList().isEmpty());
        QCOMPARE(refreshed, 1);
        // No name the window system would add to every title ("Main — Tessarin").
        QVERIFY(QApplication::applicationDisplayName() == QApplication::applicationName());
        QCOMPARE(qtText("OK"), QStringLiteral("OK"));
        QCOMPARE(folderKind(m_folder->path()), QStringLiteral("Folder"));
        QVERIFY(m_messages.isEmpty());

        int closedByMainWindow = 0;
        setMainWindowLanguageHooks({[&closedByMainWindow] { ++closedByMainWindow; }, {}});
        // Switching back also reloads Qt's own catalogue, so standard button texts become Chinese
        // again.
        ApplyLanguageChoice(QStringLiteral("中文(中国)"));
        QCOMPARE(closedByMainWindow, 1);
        QCOMPARE(main.windowTitle(), QStringLiteral("主窗口"));
        QCOMPARE(qtText("OK"), QStringLiteral("确定"));
        QCOMPARE(qtText("Cancel"), QStringLiteral("取消"));
        // Qt's catalogue lacks it; the language file has it.
        QCOMPARE(folderKind(m_folder->path()), QStringLiteral("文件夹"));
        // The traditional catalogue writes Cancel with the same characters but translates Open.
        ApplyLanguageChoice(QStringLiteral("中文(繁體)"));
        QCOMPARE(qtText("Cancel"), QStringLiteral("取消"));
        QVERIFY(qtText("Open") != QStringLiteral("Open"));
    }

    // The user's definitions of a language are seeded from the reference ones the first
    // time only; later switches keep what the user changed.
    void seedsUserFieldsOnce()
    {
        Tdm &d = *m_dm;
        // The two reference sets differ in length, so the titles show which language's set was
        // seeded.
        writeReference(d, true, {QStringLiteral("姓名"), QStringLiteral("关系")});
        writeReference(d, false,
                       {QStringLiteral("Name"), QStringLiteral("Relation"), QStringLiteral("Mobile")});
        d.UserDB.DatabaseFile = m_folder->path() + QStringLiteral("dat/Tom");
        d.UserDB.password = QStringLiteral("user-test");
        session().CurUserName = QStringLiteral("Tom");
        d.setLanguageMembers(true);

        ApplyLanguageChoice(QStringLiteral("English"));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        QCOMPARE(d.UAddrFld.FileName, QStringLiteral("UAddrFlden"));
        QCOMPARE(d.AddrFld.FileName, QStringLiteral("AddrFlden"));
        // Reference definitions stay in the program database, while the user's copy lives in the
        // user's archive.
        QVERIFY(d.AddrFld.Database == &d.db);
        QCOMPARE(titles(d.UAddrFld), QStringList({"Name", "Relation", "Mobile"}));

        // The saved edit must survive the round trip below, which proves the English definitions
        // are not seeded a second time.
        d.UAddrFld.First();
        QVERIFY(d.UAddrFld.Edit().ok());
        d.UAddrFld.FieldByName(QStringLiteral("Title")).setValue(QStringLiteral("Full name"));
        QVERIFY(d.UAddrFld.Post().ok());
        QVERIFY(d.UAddrFld.SaveTable().ok());

        ApplyLanguageChoice(QStringLiteral("中文(中国)"));
        QCOMPARE(d.UAddrFld.FileName, QStringLiteral("UAddrFld"));
        QCOMPARE(titles(d.UAddrFld), QStringList({"姓名", "关系"}));

        ApplyLanguageChoice(QStringLiteral("English"));
        QCOMPARE(titles(d.UAddrFld), QStringList({"Full name", "Relation", "Mobile"}));
        QVERIFY(m_messages.isEmpty());
    }

    // Definitions that exist but cannot be read are reported and never overwritten.
    void unreadableUserFieldsStay()
    {
        Tdm &d = *m_dm;
        writeReference(d, false, {QStringLiteral("Name")});
        d.UserDB.DatabaseFile = m_folder->path() + QStringLiteral("dat/Tom");
        d.UserDB.password = QStringLiteral("user-test");
        const QByteArray damaged("not a table");
        // Writes a member that exists but is not a table, under the user's password, so the switch
        // finds it yet cannot read it.
        QVERIFY(ZipArchive::writeMember(d.UserDB.archivePath(), QStringLiteral("UAddrFlden"), damaged,
                                        d.UserDB.password)
                    .ok());
        session().CurUserName = QStringLiteral("Tom");

        ApplyLanguageChoice(QStringLiteral("English"));
        // Exactly one message reports the unreadable definitions.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(!d.UAddrFld.CloseTable().ok()); // the unreadable member refuses the save
        QByteArray stored;
        QVERIFY(ZipArchive::readMember(d.UserDB.archivePath(), QStringLiteral("UAddrFlden"),
                                       d.UserDB.password, &stored)
                    .ok());
        // The member still holds the same bytes, so nothing was written over it.
        QCOMPARE(stored, damaged);
    }
};

QTEST_MAIN(TestLanguageChoice)
#include "test_languagechoice.moc"
