// The report windows as a user meets them: the designer saves a layout that the drop-downs
// list and that prints as designed, the preview pages and prints, and a damaged layout is
// explained in a message before the built-in one prints.
#include "ReportFixture.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "report/LayoutFolder.h"
#include "report/windows/ReportDesigner.h"
#include "report/windows/ReportPreview.h"
#include "report/windows/RunReport.h"
#include "support/TestSupport.h"
#include "ui/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <memory>

using namespace tessarin;
using namespace tessarin::report;
using namespace tessarin::test;

namespace
{

// Screenshots for a person to look at, when TESSARIN_SHOTS names a folder.
void shoot(QWidget &window, const QString &name)
{
    // Does nothing unless the variable is set. Otherwise it shows the window, waits 300 ms for it
    // to paint and saves a grab as <folder>/<name>.png.
    const QString folder = qEnvironmentVariable("TESSARIN_SHOTS");
    if (folder.isEmpty()) return;
    window.show();
    QTest::qWait(300);
    window.grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace

// Dialogs and message boxes go through hooks set per slot. Each test drives the designer or
// preview itself, and every message box's text is collected.
class TestReportWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void windowsSpeakTheLanguage_data();
    void windowsSpeakTheLanguage();
    void designerSavesALayoutTheDropDownsList();
    void designerRefusesAPathAsName();
    void previewPagesAndPrints();
    void damagedLayoutIsExplainedThenBuiltInPrints();

private:
    ReportRequest addressRequest() const;

    std::unique_ptr<StagedFolder> m_folder;
    std::unique_ptr<ReportTables> m_tables;
    // Texts of every message box shown during the slot, in order; tests use it to expect exactly
    // one message or none.
    QStringList m_messages;
};

void TestReportWindows::init()
{
    m_folder = std::make_unique<StagedFolder>();
    m_tables = std::make_unique<ReportTables>();
    useLanguage(kChinese);
    m_messages.clear();
    // Records the text and answers Ok at once.
    setMessageBoxHook([this](QMessageBox &box) {
        m_messages.append(box.text());
        return int(QMessageBox::Ok);
    });
}

// Clears all three hooks first, because the report and print hooks capture slot locals by
// reference and must not be called after the slot ends.
void TestReportWindows::cleanup()
{
    setMessageBoxHook({});
    setReportDialogHook({});
    setPrintDialogHook({});
    m_tables.reset();
    m_folder.reset();
    session() = Session();
    CloseLangFile();
}

// The address book report for the current language, printing the fixture's address table.
ReportRequest TestReportWindows::addressRequest() const
{
    ReportRequest request;
    request.name = addrBookReportName();
    request.data = m_tables->addrBook.get();
    return request;
}

void TestReportWindows::windowsSpeakTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shot");
    QTest::newRow("simplified") << kChinese << QStringLiteral("zh_CN");
    QTest::newRow("traditional") << kTraditional << QStringLiteral("zh_TW");
    QTest::newRow("English") << kEnglish << QStringLiteral("English");
}

// For each language, opens the designer and then the preview on the built-in address layout. Their
// texts are checked against the language file's ReportDesignFrm and ReportPreviewFrm sections. The
// seen flags prove that each hook ran, since a failed check inside a hook only leaves the lambda.
void TestReportWindows::windowsSpeakTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, shot);
    useLanguage(language);
    m_tables->addCards(60);
    const ReportRequest request = addressRequest();
    // The designer's fields must show this layout: its title, one grid row per column, and
    // portrait.
    const std::optional<ReportLayout> builtIn = builtInLayout(request.name);
    QVERIFY(builtIn);

    bool designerSeen = false;
    setReportDialogHook([&](QDialog &dialog) {
        auto *designer = qobject_cast<TReportDesignFrm *>(&dialog);
        QVERIFY(designer);
        designerSeen = true;
        QCOMPARE(designer->windowTitle(), GetLangStr(QStringLiteral("ReportDesignFrm"), QStringLiteral("C")));
        QCOMPARE(designer->btnSave->text(),
                 GetLangStr(QStringLiteral("ReportDesignFrm"), QStringLiteral("btnSave.C")));
        QCOMPARE(designer->ColGrid->model()->headerData(0, Qt::Horizontal).toString(),
                 GetLangStr(QStringLiteral("ReportDesignFrm"), QStringLiteral("colCaption")));
        QCOMPARE(designer->cbFontOf->itemText(3),
                 GetLangStr(QStringLiteral("ReportDesignFrm"), QStringLiteral("cbFontOf.items[3]")));
        QCOMPARE(designer->edtTitle->text(), builtIn->title);
        QCOMPARE(designer->ColGrid->rowCount(), builtIn->columns.size());
        QVERIFY(designer->rbPortrait->isChecked());
        shoot(*designer, QStringLiteral("designer-") + shot);
    });
    // The designer is never saved here, so DesignReport returns an empty path.
    QVERIFY(DesignReport(request).isEmpty()); // closed without saving
    QVERIFY(designerSeen);

    bool previewSeen = false;
    setReportDialogHook([&](QDialog &dialog) {
        auto *preview = qobject_cast<TReportPreviewFrm *>(&dialog);
        QVERIFY(preview);
        previewSeen = true;
        QCOMPARE(preview->windowTitle(), GetLangStr(QStringLiteral("ReportPreviewFrm"), QStringLiteral("C")));
        QCOMPARE(preview->btnPrint->text(),
                 GetLangStr(QStringLiteral("ReportPreviewFrm"), QStringLiteral("btnPrint.C")));
        QCOMPARE(preview->btnZoomIn->text(),
                 GetLangStr(QStringLiteral("ReportPreviewFrm"), QStringLiteral("btnZoomIn.C")));
        shoot(*preview, QStringLiteral("preview-") + shot);
    });
    QVERIFY(RunReport(request, ReportMode::Preview));
    QVERIFY(previewSeen);
    // The built-in layout prints with no message.
    QVERIFY(m_messages.isEmpty());
}

// Drives the designer like a user, then follows the saved layout through loading, the layout menu
// and a PDF. Size and italic edit whichever font cbFontOf selects. Switching from the title's font
// to the records' therefore shows the records' own values: size 10 and not italic.
void TestReportWindows::designerSavesALayoutTheDropDownsList()
{
    m_tables->addCards(5);
    setReportDialogHook([&](QDialog &dialog) {
        auto *designer = qobject_cast<TReportDesignFrm *>(&dialog);
        QVERIFY(designer);
        designer->edtName->setText(QStringLiteral("亲友名单"));
        designer->edtTitle->setText(QStringLiteral("亲友通讯录"));
        designer->edtFooter->setText(QStringLiteral("共 [TOTALPAGES#] 页之 [PAGE#]"));
        designer->rbLandscape->setChecked(true);
        designer->cbFontOf->setCurrentIndex(0); // the title's font
        designer->edtFontSize->setValue(22);
        designer->cbItalic->setChecked(true);
        designer->cbFontOf->setCurrentIndex(2); // the records' font is shown, unchanged
        QCOMPARE(designer->edtFontSize->value(), 10);
        QVERIFY(!designer->cbItalic->isChecked());
        designer->ColGrid->selectRow(0); // 关系 goes
        QTest::mouseClick(designer->btnDelCol, Qt::LeftButton);
        designer->ColGrid->selectRow(0); // 姓名 moves to the end
        // After the delete, 姓名 has five rows below it; the sixth click leaves it last.
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(designer->btnColDown, Qt::LeftButton);
        QTest::mouseClick(designer->btnAddCol, Qt::LeftButton);
        const int added = designer->ColGrid->rowCount() - 1;
        designer->ColGrid->item(added, 0)->setText(QStringLiteral("编号"));
        // A grid row's field is chosen in the combo box placed in its second cell.
        static_cast<QComboBox *>(designer->ColGrid->cellWidget(added, 1))
            ->setCurrentText(QStringLiteral("userid"));
        QTest::mouseClick(designer->btnSave, Qt::LeftButton);
        QCOMPARE(designer->result(), int(QDialog::Accepted));
    });
    const QString saved = DesignReport(addressRequest());
    // The name typed into edtName becomes the file name in the current layout folder.
    QCOMPARE(saved, layoutFolder() + QStringLiteral("亲友名单.frf"));

    ReportLayout layout;
    QVERIFY(loadLayoutFile(saved, &layout));
    QCOMPARE(layout.orientation, QPageLayout::Landscape);
    QCOMPARE(layout.titleFont.size, 22.0);
    QVERIFY(layout.titleFont.italic);
    // The records' font was only looked at, so it still equals the built-in one.
    QCOMPARE(layout.recordFont, builtInLayout(addrBookReportName())->recordFont);
    QStringList fields;
    for (const ReportColumn &c : layout.columns)
        fields.append(c.field);
    // Fields are spelt as the data spells them.
    QCOMPARE(fields, (QStringList{QStringLiteral("sex"), QStringLiteral("HomeTel"), QStringLiteral("Mobil"),
                                  QStringLiteral("Email"), QStringLiteral("Otel"), QStringLiteral("name"),
                                  QStringLiteral("userid")}));

    // The drop-down lists it; choosing it prints with it.
    QMenu menu;
    QString chosen;
    // Lists the built-in RptAddrBook before the saved 亲友名单; triggering an action hands its file
    // path to the callback.
    fillLayoutMenu(&menu, QStringLiteral("AddrBook"), [&](const QString &path) { chosen = path; });
    QStringList titles;
    for (QAction *a : menu.actions())
        titles.append(a->text());
    QCOMPARE(titles, (QStringList{QStringLiteral("RptAddrBook"), QStringLiteral("亲友名单")}));
    menu.actions().at(1)->trigger();
    QCOMPARE(chosen, saved);

    ReportRequest request = addressRequest();
    request.layoutPath = chosen;
    const QString pdf = m_folder->path() + QStringLiteral("mine.pdf");
    QVERIFY(RunReport(request, ReportMode::Pdf, nullptr, pdf));
    const QString text = pdfText(pdf);
    // The userid column prints 1 for Name000 and 5 for Name004. The footer 共 [TOTALPAGES#] 页之
    // [PAGE#] becomes 共 1 页之 1 for a single page.
    QVERIFY2(inOrder(text, {QStringLiteral("亲友通讯录"), QStringLiteral("性别"), QStringLiteral("姓名"),
                            QStringLiteral("编号"), QStringLiteral("Name000"), QStringLiteral("1"),
                            QStringLiteral("Name004"), QStringLiteral("5"), QStringLiteral("共 1 页之 1")}),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("关系")));
    QVERIFY(m_messages.isEmpty());
}

// A name with path parts is refused with a single RptBadFileName message. The dialog is not
// accepted, nothing is returned and no escape.frf appears in the staged folder.
void TestReportWindows::designerRefusesAPathAsName()
{
    setReportDialogHook([&](QDialog &dialog) {
        auto *designer = qobject_cast<TReportDesignFrm *>(&dialog);
        designer->edtName->setText(QStringLiteral("../../escape"));
        QTest::mouseClick(designer->btnSave, Qt::LeftButton);
        QVERIFY(designer->isVisible() || designer->result() != QDialog::Accepted);
    });
    QVERIFY(DesignReport(addressRequest()).isEmpty());
    QCOMPARE(m_messages, QStringList{GetLangStr(QStringLiteral("RptBadFileName"))});
    QVERIFY(!QFile::exists(m_folder->path() + QStringLiteral("escape.frf")));
}

// A print hook returning true sends output to a PDF in the staged folder. The preview opens on
// page 1 of at least three, with Prior disabled, and Next, Last and the page label are checked
// before printing from it. Print mode must give the same page count. A hook returning false prints
// nothing, yet RunReport still succeeds.
void TestReportWindows::previewPagesAndPrints()
{
    m_tables->addCards(130);
    const QString printed = m_folder->path() + QStringLiteral("printed.pdf");
    setPrintDialogHook([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    int pages = 0;
    setReportDialogHook([&](QDialog &dialog) {
        auto *preview = qobject_cast<TReportPreviewFrm *>(&dialog);
        pages = preview->pageCount();
        QCOMPARE(preview->currentPage(), 1);
        QVERIFY(!preview->btnPrior->isEnabled());
        preview->btnNext->trigger();
        QCOMPARE(preview->currentPage(), 2);
        preview->btnLast->trigger();
        QCOMPARE(preview->currentPage(), pages);
        // The label reads 3 / 3 on the last of three pages.
        QCOMPARE(preview->outPage->text(), QStringLiteral("%1 / %1").arg(pages));
        QVERIFY(!preview->btnNext->isEnabled());
        preview->btnPrint->trigger();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
    });
    QVERIFY(RunReport(addressRequest(), ReportMode::Preview));
    QVERIFY(pages >= 3);
    QCOMPARE(pdfPages(printed), pages);
    QVERIFY(inOrder(pdfText(printed),
                    {QStringLiteral("我的通讯录"), QStringLiteral("Name000"), QStringLiteral("Name129"),
                     QStringLiteral("第 %1 页，共 %1 页").arg(pages)}));

    // Print straight from a window, and a cancelled print dialog prints nothing.
    QFile::remove(printed);
    // Print mode goes straight to the print hook, with no preview window.
    QVERIFY(RunReport(addressRequest(), ReportMode::Print));
    QCOMPARE(pdfPages(printed), pages);
    QFile::remove(printed);
    setPrintDialogHook([](QPrinter &) { return false; });
    QVERIFY(RunReport(addressRequest(), ReportMode::Print));
    QVERIFY(!QFile::exists(printed));
}

// A layout file cut off mid-JSON must bring exactly one message naming the file and the switch to
// the built-in layout. The PDF is still printed from the built-in one.
void TestReportWindows::damagedLayoutIsExplainedThenBuiltInPrints()
{
    m_tables->addCards(2);
    const QString path = layoutPath(QStringLiteral("RptAddrBook"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"format\": \"Tessarin report layout\", \"version\": 1, \"title\": ");
    file.close();
    const QString pdf = m_folder->path() + QStringLiteral("out.pdf");
    QVERIFY(RunReport(addressRequest(), ReportMode::Pdf, nullptr, pdf));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].contains(path));
    QVERIFY(m_messages[0].contains(GetLangStr(QStringLiteral("RptUseBuiltIn"))));
    QVERIFY(inOrder(pdfText(pdf), {QStringLiteral("我的通讯录"), QStringLiteral("Name000")}));

    // A report that cannot run at all says so once.
    m_messages.clear();
    ReportRequest request = addressRequest();
    request.name = QStringLiteral("Unknown");
    // RunReport returns false, and the only message is RptNoLayout filled with Unknown.
    QVERIFY(!RunReport(request, ReportMode::Pdf, nullptr, pdf));
    QCOMPARE(m_messages,
             QStringList{GetLangStr(QStringLiteral("RptNoLayout")).arg(QStringLiteral("Unknown"))});
}

QTEST_MAIN(TestReportWindows)
#include "test_reportwindows.moc"
