// The postal-code and common-numbers windows as a user drives them, over the shipped
// reference archive: regions, provinces and districts choose the grid's places, the query
// boxes filter, edits in the grids survive closing, and the English texts leave the
// stored region names alone.
#include "addressbook/windows/ComTel.h"
#include "addressbook/windows/ZipCode.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace tessarin;

namespace
{

// The item texts are returned in list order, so a comparison also checks their order.
QStringList captions(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

void choose(QListWidget *list, const QString &caption)
{
    // Only an exact caption counts, and the failure message names the caption that was missing.
    const QList<QListWidgetItem *> items = list->findItems(caption, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(caption));
    // The item is scrolled into view first, because its visual rectangle is where the click lands.
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
}

// A click beside every item of a list.
void clickBeside(QListWidget *list)
{
    // The point sits three pixels in from the viewport's bottom-right corner, which is below the
    // items as long as they do not fill the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->viewport()->rect().bottomRight() - QPoint(3, 3));
}

// Each row is read through the model's display data, so the values are the texts the grid shows.
QStringList gridColumn(const QTableView *grid, int column)
{
    QStringList values;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        values << grid->model()->index(row, column).data().toString();
    return values;
}

// These are the grid column indices the tests read: region, province, city and postal code.
constexpr int kAreaColumn = 0, kProvinceColumn = 1, kCityColumn = 3, kPostZipColumn = 5;

} // namespace

// The windows find the data module through setDm, and each test installs a fresh one over a fresh
// staged folder.
class TestZipCodeWindows : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;

    void useLanguage(const QString &name)
    {
        // The session's language name is set along with the loaded language file, and
        // TranslateForms in englishInterface relies on both.
        session().LangName = name;
        OpenLangFile(name + QStringLiteral(".ini"));
    }

    // A second data module reading the archive the windows wrote.
    QStringList storedColumn(const char *table, const char *field)
    {
        // A separate data module over the same folder sees only what the windows wrote to disk,
        // and gives an empty list if the table will not open.
        Tdm other;
        other.setProgramFolder(m_folder->path());
        TGnTbl *t = other.table(QLatin1String(table));
        if (!t->OpenTable()) return {};
        QStringList values;
        for (t->First(); !t->Eof(); t->Next())
            values << t->FieldByName(QLatin1String(field)).AsString();
        return values;
    }

private Q_SLOTS:
    void init()
    {
        // The session and language are reset so that English from one test never leaks into the
        // next.
        session() = Session();
        CloseLangFile();
        m_folder = std::make_unique<test::StagedFolder>();
        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder->path());
        setDm(m_dm.get());
        useLanguage(QStringLiteral("中文(中国)"));
        // Any message-box hook left from an earlier test is cleared.
        setMessageBoxHook({});
    }

    void cleanup()
    {
        setMessageBoxHook({});
        // The process-wide pointer is cleared before the module it points at is freed.
        setDm(nullptr);
        m_dm.reset();
        m_folder.reset();
    }

    void regionsProvincesAndDistricts()
    {
        TZipCodeFrm form;
        form.resize(1000, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The count is taken before anything is chosen, so it stands for every place.
        const int allPlaces = form.CityList->model()->rowCount();
        QVERIFY(allPlaces > 400);
        QCOMPARE(form.Province->count(), 34);
        // The district list stays hidden until a province that has districts is chosen.
        QVERIFY(!form.zone->isVisible());

        choose(form.Area, QStringLiteral("华南"));
        QCOMPARE(captions(form.Province),
                 (QStringList{"广东省", "广西壮族自治区", "海南省", "香港特别行政区", "澳门特别行政区"}));
        QStringList regions = gridColumn(form.CityList, kAreaColumn);
        regions.removeDuplicates();
        QCOMPARE(regions, QStringList{QStringLiteral("华南")});
        const QStringList codes = gridColumn(form.CityList, kPostZipColumn);
        // Within a region, the grid's places stay in postal-code order.
        QVERIFY(std::is_sorted(codes.begin(), codes.end()));

        // The region list's empty area: every province again, every place.
        clickBeside(form.Area);
        QCOMPARE(form.Province->count(), 34);
        QCOMPARE(form.CityList->model()->rowCount(), allPlaces);

        choose(form.Province, QStringLiteral("北京市"));
        QVERIFY(form.zone->isVisible());
        // 北京市 lists 16 districts, and choosing 海淀区 leaves one row whose city is 海淀区.
        QCOMPARE(form.zone->count(), 16);
        choose(form.zone, QStringLiteral("海淀区"));
        QCOMPARE(gridColumn(form.CityList, kCityColumn), QStringList{QStringLiteral("海淀区")});

        // A province without districts hides the district list.
        choose(form.Province, QStringLiteral("河北省"));
        QVERIFY(!form.zone->isVisible());
        // 河北省 shows 11 places, led by 石家庄, whose code 050000 is its lowest.
        QCOMPARE(gridColumn(form.CityList, kCityColumn).size(), 11);
        QCOMPARE(gridColumn(form.CityList, kCityColumn).first(), QStringLiteral("石家庄"));
    }

    void queryBoxes()
    {
        TZipCodeFrm form;
        form.show();
        const int allPlaces = form.CityList->model()->rowCount();
        QTest::keyClicks(form.PostZip, QStringLiteral("100080"));
        QTest::mouseClick(form.btnQry, Qt::LeftButton);
        // The whole code 100080 matches the seven codes that share 1000, as in the query table's
        // own test.
        QCOMPARE(gridColumn(form.CityList, kPostZipColumn).size(), 7);

        // Reset empties all four boxes, and a query with blank boxes shows every place again.
        QTest::mouseClick(form.btnReset, Qt::LeftButton);
        for (const QLineEdit *box : {form.CityAlias, form.CityName, form.TelZip, form.PostZip})
            QVERIFY(box->text().isEmpty());
        QTest::mouseClick(form.btnQry, Qt::LeftButton);
        QCOMPARE(form.CityList->model()->rowCount(), allPlaces);

        QTest::keyClicks(form.CityAlias, QStringLiteral("cd"));
        // Return in a box runs the query as the button does, and lower-case initials still find
        // 成都.
        QTest::keyClick(form.CityAlias, Qt::Key_Return);
        QVERIFY(gridColumn(form.CityList, kCityColumn).contains(QStringLiteral("成都")));
        // "cd" is still in the initials box, so the area code combines with it to leave only 成都.
        QTest::keyClicks(form.TelZip, QStringLiteral("028"));
        QTest::mouseClick(form.btnQry, Qt::LeftButton);
        QCOMPARE(gridColumn(form.CityList, kCityColumn), QStringList{QStringLiteral("成都")});
    }

    // An edit in the grid is kept by 保存 and by closing, in the reference archive.
    void gridEditsAreSaved()
    {
        // The form is deleted by hand at the end, after the close action has run.
        auto *form = new TZipCodeFrm;
        form->show();
        choose(form->Province, QStringLiteral("河北省"));
        const QModelIndex cell = form->CityList->model()->index(0, kPostZipColumn);
        // The first row of 河北省 is 石家庄, with 050000.
        QCOMPARE(cell.data().toString(), QStringLiteral("050000"));
        QVERIFY(form->CityList->model()->flags(cell) & Qt::ItemIsEditable);
        QVERIFY(form->CityList->model()->setData(cell, QStringLiteral("050001")));
        form->btnSave->trigger();
        // After 保存, the new code is read back from disk through a second data module.
        QVERIFY(storedColumn("ZipCode", "PostZip").contains(QStringLiteral("050001")));

        // This second edit is not saved explicitly; closing the window must write it and close the
        // table.
        QVERIFY(form->CityList->model()->setData(form->CityList->model()->index(0, kCityColumn),
                                                 QStringLiteral("石家庄市")));
        form->btnReturn->trigger();
        QVERIFY(!m_dm->ZipCode.Active());
        QVERIFY(storedColumn("ZipCode", "city").contains(QStringLiteral("石家庄市")));
        delete form;
    }

    void commonNumbers()
    {
        auto *form = new TComTelFrm;
        form->show();
        QAbstractItemModel *grid = form->DbGridEx1->model();
        const int numbers = grid->rowCount();
        QVERIFY(numbers > 10);
        QCOMPARE(grid->headerData(0, Qt::Horizontal).toString(), QStringLiteral("电话号码"));
        // The first column's header is 电话号码 and its cells are centred.
        QCOMPARE(grid->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        // Import, export, preview and print are all disabled in this window.
        for (const QAction *idle : {form->btnImport, form->btnExport, form->btnPreview, form->btnPrint})
            QVERIFY(!idle->isEnabled());

        form->btnNew->trigger();
        // 新建 adds a row at the end and makes it current, so its index equals the old row count.
        QCOMPARE(grid->rowCount(), numbers + 1);
        const int row = form->DbGridEx1->currentIndex().row();
        QCOMPARE(row, numbers);
        QVERIFY(grid->setData(grid->index(row, 0), QStringLiteral("95599")));
        QVERIFY(grid->setData(grid->index(row, 1), QStringLiteral("银行客服")));

        // Deleting asks first; Cancel keeps the number.
        form->DbGridEx1->setCurrentIndex(grid->index(0, 0));
        QString asked;
        // The hook records the question and answers Cancel, so the first row is kept.
        setMessageBoxHook([&asked](QMessageBox &box) {
            asked = box.text();
            return int(QMessageBox::Cancel);
        });
        form->btnDelete->trigger();
        // The question names the selected number, 匪警.
        QVERIFY(asked.contains(QStringLiteral("匪警")));
        QCOMPARE(grid->rowCount(), numbers + 1);
        setMessageBoxHook([](QMessageBox &) { return int(QMessageBox::Ok); });
        form->btnDelete->trigger();
        // Answering Ok deletes the row, which takes the count back to what it was before the new
        // row was added.
        QCOMPARE(grid->rowCount(), numbers);

        form->btnReturn->trigger();
        QVERIFY(!m_dm->ComTel.Active());
        const QStringList stored = storedColumn("ComTel", "TelNo");
        // After closing, the disk holds the new 95599, and the deleted first row's 110 is gone.
        QCOMPARE(stored.size(), numbers);
        QVERIFY(stored.contains(QStringLiteral("95599")));
        QVERIFY(!stored.contains(QStringLiteral("110")));
        delete form;
    }

    // English texts on the window; the regions still filter by their stored names.
    void englishInterface()
    {
        // The language is switched before the form is built, and TranslateForms applies the
        // English texts to it.
        useLanguage(QStringLiteral("English"));
        TZipCodeFrm form;
        TranslateForms({&form});
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Postal and area codes"));
        QCOMPARE(form.Area->item(0)->text(), QStringLiteral("North"));
        QCOMPARE(form.CityList->model()->headerData(kPostZipColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Postal code"));
        QCOMPARE(form.btnReturn->toolTip(), QStringLiteral("Close the postal and area codes window"));
        // The English caption Southwest still selects five provinces, and the grid shows their
        // stored Chinese names, such as 四川省.
        choose(form.Area, QStringLiteral("Southwest"));
        QCOMPARE(form.Province->count(), 5);
        QVERIFY(gridColumn(form.CityList, kProvinceColumn).contains(QStringLiteral("四川省")));
    }
};

// Windows are shown here, so a full GUI application is needed.
QTEST_MAIN(TestZipCodeWindows)
#include "test_zipcodewindows.moc"
