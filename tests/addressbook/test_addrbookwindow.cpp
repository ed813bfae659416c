// The address book window as a user drives it: cards made in the card editor, found by
// initials, filed and filtered through the tree, exported, mailed, given a photo, filled
// from a postal code, and read back through the import wizard; the batch modification
// and the keep-or-update choice.
#include "AddrBookFixture.h"
#include "addressbook/windows/AddrBatMod.h"
#include "addressbook/windows/AddrBook.h"
#include "addressbook/windows/AddrCardEditor.h"
#include "addressbook/windows/AddrImp.h"
#include "addressbook/windows/UpdBySel.h"
#include "notebook/MemberStore.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "report/windows/RunReport.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "ui/Messages.h"
#include "ui/TransferProgress.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

using namespace tessarin;

// Catches the URLs the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

class TestAddrBookWindow : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;
    QStringList m_messages;
    QString m_chosenFile;

    // Returns the address book table of the module built in init, so it is only usable between
    // init and cleanup.
    TDataSet &book() { return m_dm->AddrBook; }

    // Looks up the card page's editor for a field and casts it to QLineEdit; the cast gives null
    // when that field is edited by another kind of widget.
    QLineEdit *line(TAddrBookFrm &form, const char *field)
    {
        return qobject_cast<QLineEdit *>(form.CardPage->editor(QLatin1String(field)));
    }
    // For fields the card page edits with a combo box, such as relate and grpname, returns the
    // combo's line edit so that keys go where a user would type.
    QLineEdit *comboLine(TAddrBookFrm &form, const char *field)
    {
        return qobject_cast<QComboBox *>(form.CardPage->editor(QLatin1String(field)))->lineEdit();
    }
    // Types as a keyboard or an input method would, Chinese characters included.
    static void keys(QWidget *box, const QString &text)
    {
        // Each character is sent as its own key event carrying Qt::Key_unknown and the character
        // as text, so Chinese characters arrive the way an input method delivers them and the
        // editors' typing handlers run, unlike setText.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Focus comes first so the keys reach this box, and selectAll makes the typed text replace
    // whatever the field held.
    void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->selectAll();
        keys(box, text);
    }
    // Starts a card with btnNew, fills name, relate and grpname, and then moves focus to the list,
    // which posts the card; without that last step the card stays unposted.
    void newCard(TAddrBookFrm &form, const QString &name, const QString &relate, const QString &groups)
    {
        form.btnNew->trigger();
        type(line(form, "name"), name);
        type(comboLine(form, "relate"), relate);
        type(comboLine(form, "grpname"), groups);
        form.AddrList->setFocus(); // leaving the editor posts the card
    }
    // Tree nodes read as a name followed by its count in parentheses, e.g. "同事(2)", so matching on
    // name plus "(" picks that node and not another whose name merely starts the same; the search
    // is recursive and gives null when nothing matches.
    QTreeWidgetItem *node(TAddrBookFrm &form, const QString &name)
    {
        const QList<QTreeWidgetItem *> found =
            form.AddrGrp->findItems(name + QStringLiteral("("), Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

private Q_SLOTS:
    // Each test starts from a fresh session, staged folder and data module; setDm makes the module
    // the one the windows use before the Chinese language file and the address book are set up.
    void init()
    {
        session() = Session();
        m_folder = std::make_unique<test::StagedFolder>();
        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder->path());
        setDm(m_dm.get());
        session().LangName = QStringLiteral("中文(中国)");
        session().CurUserName = QStringLiteral("Tom");
        session().UserDataPath = m_folder->path();
        OpenLangFile(QStringLiteral("中文(中国).ini"));
        QVERIFY(test::setUpAddrBook(*m_dm, m_folder->path()));
        m_messages.clear();
        // Every message box is answered Ok without blocking, and its text is recorded so tests can
        // compare m_messages.last() with a language string.
        setMessageBoxHook([this](QMessageBox &box) {
            m_messages << box.text();
            return int(QMessageBox::Ok);
        });
        // Every file dialog returns m_chosenFile, so a test sets that path before triggering
        // export, import or photo.
        setFileDialogHook([this](QFileDialog &) { return m_chosenFile; });
    }

    void cleanup()
    {
        // Hooks and the global module pointer are cleared before the module is destroyed, so
        // nothing left global points at a freed module.
        setMessageBoxHook({});
        setFileDialogHook({});
        setDm(nullptr);
        m_dm.reset();
        m_folder.reset();
    }

    void userKeepsAnAddressBook()
    {
        TAddrBookFrm form;
        form.resize(1100, 760);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Every list column shows its whole caption, however few bytes its field holds.
        const QHeaderView *header = form.AddrList->horizontalHeader();
        // Checks each header section is at least as wide as its size hint; the failure message is
        // that column's caption.
        for (int i = 0; i < header->count(); ++i)
            QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i),
                     qPrintable(form.AddrList->model()->headerData(i, Qt::Horizontal).toString()));

        // Three cards, two with relation 同事 and one with 朋友; only 张三 gets a group, "A", which the
        // import later must bring back.
        newCard(form, QStringLiteral("张三"), QStringLiteral("同事"), QStringLiteral("A"));
        newCard(form, QStringLiteral("李四"), QStringLiteral("同事"), QString());
        newCard(form, QStringLiteral("王小明"), QStringLiteral("朋友"), QString());
        QCOMPARE(book().RecordCount(), 3);
        QVERIFY(node(form, QStringLiteral("同事")));
        QCOMPARE(node(form, QStringLiteral("同事"))->text(0), QStringLiteral("同事(2)"));
        QCOMPARE(node(form, QStringLiteral("未定"))->text(0), QStringLiteral("未定(1)"));

        // Initials, then the tree.
        type(form.KeyWord->lineEdit(), QStringLiteral("zs"));
        QCOMPARE(test::visibleNames(book()), QStringList{QStringLiteral("张三")});
        // "zs" matches 张三 by initials; "qqq" matches nothing, and the previous filtered view stays
        // instead of going empty.
        type(form.KeyWord->lineEdit(), QStringLiteral("qqq"));
        QCOMPARE(test::visibleNames(book()), QStringList{QStringLiteral("张三")}); // nothing found: view kept
        form.AddrGrp->setCurrentItem(node(form, QStringLiteral("未定")));
        QCOMPARE(test::visibleNames(book()), QStringList{QStringLiteral("李四")});
        form.AddrGrp->setCurrentItem(node(form, QStringLiteral("同事")));
        QCOMPARE(test::visibleNames(book()).size(), 2);

        // Export of the view, mail to the listed cards.
        m_chosenFile = m_folder->path() + QStringLiteral("colleagues.csv");
        form.btnExp->trigger();
        QFile exported(m_chosenFile);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll().count("\r\n"), 3);
        UrlCatcher catcher;
        // The mailto handler catches what the window would hand the desktop; neither listed card
        // has a mail address, so no URL is opened and the NoBoxCantSend message appears.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        form.N1->trigger();
        QVERIFY(catcher.urls.isEmpty());
        QCOMPARE(m_messages.last(), GetLangStr(QStringLiteral("NoBoxCantSend")));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));

        // Back to every card; delete them all and import the export again.
        form.AddrGrp->setCurrentItem(form.AddrGrp->topLevelItem(0));
        QCOMPARE(book().RecordCount(), 3);
        // Each btnDel removes the current card; the loop ends only once the book is empty.
        while (!book().IsEmpty())
            form.btnDel->trigger();
        // The zero-delay timer runs inside the modal wizard's event loop started by btnImp, so the
        // active modal widget is the wizard; two Next clicks reach the page whose button reads
        // Import, and a third runs it.
        QTimer::singleShot(0, this, [this] {
            auto *wizard = qobject_cast<TAddrImpFrm *>(QApplication::activeModalWidget());
            QVERIFY(wizard);
            wizard->ImpFileName->setText(m_chosenFile);
            QVERIFY(wizard->btnNext->isEnabled());
            wizard->btnNext->click();
            wizard->btnNext->click();
            QCOMPARE(wizard->btnNext->text(), GetLangStr(QStringLiteral("Import")));
            wizard->btnNext->click();
        });
        form.btnImp->trigger();
        QCOMPARE(test::visibleNames(book()), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("张三")));
        QCOMPARE(book().FieldByName(QStringLiteral("grpname")).AsString(), QStringLiteral("A"));
        QCOMPARE(node(form, QStringLiteral("同事"))->text(0), QStringLiteral("同事(2)"));
    }

    // The view is filtered to 朋友, showing only 王五; renaming that card to an existing name and
    // leaving the editor posts it, warns with the duplicated name, and lifts the filter, with
    // still two cards.
    void duplicateWarningUnfilters()
    {
        QVERIFY(
            test::addCard(book(), {{"name", QStringLiteral("张三")}, {"relate", QStringLiteral("同事")}}));
        QVERIFY(
            test::addCard(book(), {{"name", QStringLiteral("王五")}, {"relate", QStringLiteral("朋友")}}));
        TAddrBookFrm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.AddrGrp->setCurrentItem(node(form, QStringLiteral("朋友")));
        QCOMPARE(test::visibleNames(book()), QStringList{QStringLiteral("王五")});
        type(line(form, "name"), QStringLiteral("张三"));
        form.AddrList->setFocus();
        QCOMPARE(book().RecordCount(), 2);
        QVERIFY(!book().Filtered());
        QVERIFY(m_messages.last().contains(QStringLiteral("张三")));
        QCOMPARE(book().FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("张三"));
    }

    void postalFillAndPhoto()
    {
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("张三")}}));
        TAddrBookFrm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Three digits of the postal code leave the province empty; the fourth digit, typed as a
        // key, triggers the lookup that fills the province and a phone prefix ending in a dash.
        type(line(form, "opostcode"), QStringLiteral("100"));
        QVERIFY(book().FieldByName(QStringLiteral("oprovince")).AsString().isEmpty());
        keys(line(form, "opostcode"), QStringLiteral("0"));
        QVERIFY(
            book().FieldByName(QStringLiteral("oprovince")).AsString().startsWith(QStringLiteral("北京")));
        QVERIFY(book().FieldByName(QStringLiteral("otel")).AsString().endsWith(u'-'));

        // A small saved picture is offered through the file-dialog hook; the card's photo field
        // becomes the card name joined to the file name, stored as a member of TomPhoto.gdb, and
        // the label shows it.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        m_chosenFile = m_folder->path() + QStringLiteral("face.png");
        QVERIFY(picture.save(m_chosenFile));
        for (int twice = 0; twice < 2; ++twice)
            QTest::mouseDClick(form.CardPage->photo, Qt::LeftButton);
        QCOMPARE(book().FieldByName(QStringLiteral("photo")).AsString(), QStringLiteral("张三face.png"));
        QVERIFY(MemberStore::ExistsInZip(QStringLiteral("TomPhoto.gdb"), QStringLiteral("张三face.png")));
        QVERIFY(!form.CardPage->photo->pixmap().isNull());
    }

    // The batch modification acts only on the previewed rows: Modify is disabled until the
    // preview, and the condition cleared after it does not widen the change, so 乙 keeps an empty
    // company.
    void batchModificationOfAGroup()
    {
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("甲")}, {"relate", QStringLiteral("同事")}}));
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("乙")}, {"relate", QStringLiteral("朋友")}}));
        TAddrBatModFrm form(test::shippedColumns(*m_dm));
        form.show();
        TDataSet &conditions = form.conditions();
        QVERIFY_OK(conditions.Edit());
        QVERIFY(conditions.FieldByName(QStringLiteral("relate")).setValue(QStringLiteral("同事")));
        QVERIFY_OK(conditions.Post());
        QVERIFY(!form.btnModify->isEnabled());
        form.btnPreviewData->click();
        QVERIFY(form.btnModify->isEnabled());
        QCOMPARE(form.TagGrid->model()->rowCount(), 1);
        // Conditions changed after the preview: the preview's condition holds.
        QVERIFY_OK(conditions.Edit());
        QVERIFY(conditions.FieldByName(QStringLiteral("relate")).setValue(QString()));
        QVERIFY_OK(conditions.Post());
        form.ModFldName->setCurrentIndex(form.ModFldName->findText(QStringLiteral("12.工作单位")));
        // The value carries an apostrophe, and the check below expects it stored unchanged.
        form.NewFldVal->setText(QStringLiteral("O'Reilly"));
        form.btnModify->click();
        QCOMPARE(m_messages.last(), GetLangStr(QStringLiteral("BatModOk")));
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("甲")));
        QCOMPARE(book().FieldByName(QStringLiteral("company")).AsString(), QStringLiteral("O'Reilly"));
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("乙")));
        QVERIFY(book().FieldByName(QStringLiteral("company")).AsString().isEmpty());
    }

    // The report hook counts preview dialogs instead of showing them; one preview of the 同事 view
    // and no messages are expected.
    void printedListAndDialling()
    {
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("张三")},
                                       {"relate", QStringLiteral("同事")},
                                       {"Otel", QStringLiteral("010 6275 1234")}}));
        QVERIFY(
            test::addCard(book(), {{"name", QStringLiteral("王五")}, {"relate", QStringLiteral("朋友")}}));
        TAddrBookFrm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.AddrGrp->setCurrentItem(node(form, QStringLiteral("同事")));
        int previews = 0;
        report::setReportDialogHook([&](QDialog &) { ++previews; });
        form.mnPreview->trigger();
        report::setReportDialogHook({});
        QCOMPARE(previews, 1);
        QVERIFY(m_messages.isEmpty());

        UrlCatcher catcher;
        // Dialling the work number hands the tel handler the Otel text as the URL path, spaces
        // included.
        QDesktopServices::setUrlHandler(QStringLiteral("tel"), &catcher, "open");
        form.mnDialToUnit->trigger();
        form.mnDialToHome->trigger(); // no home number: nothing is dialled
        QDesktopServices::unsetUrlHandler(QStringLiteral("tel"));
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first().scheme(), QStringLiteral("tel"));
        QCOMPARE(catcher.urls.first().path(), QStringLiteral("010 6275 1234"));
    }

    // UpdBySelKeep reads true before any choice; double-clicking the old text keeps, the new text
    // updates, and a window closed without a choice leaves it true.
    void keepOrUpdate()
    {
        for (const bool keep : {true, false}) {
            auto *form = new TUpdBySelFrm;
            form->OldMemo->setPlainText(QStringLiteral("old"));
            form->NewMemo->setPlainText(QStringLiteral("new"));
            form->show();
            QVERIFY(UpdBySelKeep());
            QTest::mouseDClick((keep ? form->OldMemo : form->NewMemo)->viewport(), Qt::LeftButton);
            QCOMPARE(UpdBySelKeep(), keep);
        }
        auto *closed = new TUpdBySelFrm;
        closed->show();
        closed->close();
        QVERIFY(UpdBySelKeep());
    }

    void vCardsOfTheViewOutAndAPhonesCardsIn()
    {
        QVERIFY(
            test::addCard(book(), {{"name", QStringLiteral("张三")}, {"relate", QStringLiteral("同事")}}));
        QVERIFY(
            test::addCard(book(), {{"name", QStringLiteral("李四")}, {"relate", QStringLiteral("朋友")}}));
        TAddrBookFrm form;
        form.show();
        form.AddrGrp->setCurrentItem(node(form, QStringLiteral("同事")));
        m_chosenFile = m_folder->path() + QStringLiteral("colleagues.vcf");
        // vCard export writes only the cards shown, one under 同事, and the done message carries
        // that count.
        form.btnVCardExp->trigger();
        QFile exported(m_chosenFile);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll().count("BEGIN:VCARD"), 1); // the cards shown
        QCOMPARE(m_messages.last(), GetLangStr(QStringLiteral("ExportDone")).arg(1));

        // Importing the phone's vCard file gives the summary compared below and raises the book to
        // four cards, adding a 同学 node to the tree.
        m_chosenFile = test::fixture(QStringLiteral("vcard/phone-export-3.0.vcf"));
        form.btnVCardImp->trigger();
        QCOMPARE(m_messages.last(), ImportSummaryText(2, 0, 0, 1));
        form.AddrGrp->setCurrentItem(form.AddrGrp->topLevelItem(0));
        QCOMPARE(book().RecordCount(), 4);
        QVERIFY(node(form, QStringLiteral("同学"))); // the tree shows the imported relations
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test, wrapped in init and
// cleanup.
QTEST_MAIN(TestAddrBookWindow)
#include "test_addrbookwindow.moc"
