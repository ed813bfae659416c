// The report engine: the named reports printed to PDF and read back with pdftotext, layout
// files saved and loaded, damaged layouts replaced by the built-in ones, expressions, and
// pages that split long lists and long notes without losing a line.
#include "ReportFixture.h"
#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "report/LayoutFolder.h"
#include "report/Report.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>
#include <memory>

using namespace tessarin;
using namespace tessarin::report;
using namespace tessarin::test;

// Each slot starts from a fresh staged folder and fresh report tables made in init, with the clock
// fixed and simplified Chinese selected. cleanup undoes all of it, so no language, session or date
// carries over into the next slot.
class TestReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void namedReports_data();
    void namedReports();
    void longListKeepsEveryRowInOrder();
    void noteBookPrintsTheCurrentNoteAndSplitsItsBody();
    void layoutFilesRoundTrip();
    void savedLayoutRendersLikeTheLayoutItself();
    void badLayoutFallsBackToBuiltIn_data();
    void badLayoutFallsBackToBuiltIn();
    void missingReportIsAnError();
    void expressions_data();
    void expressions();
    void layoutListAndNames();
    void pdfToAMissingFolderFails();

private:
    // Appends the name and .pdf straight onto the staged folder's path with no separator added, so
    // "out" becomes <folder path>out.pdf. print always writes to that name, so each call
    // overwrites the previous PDF.
    QString pdfPath(const QString &name) const { return m_folder->path() + name + QStringLiteral(".pdf"); }
    // Prepares and writes a report; returns the PDF's text.
    QString print(const ReportRequest &request, int *pages = nullptr, QString *notice = nullptr);

    // init rebuilds both of these for every slot, and cleanup releases them with the tables going
    // first.
    std::unique_ptr<StagedFolder> m_folder;
    std::unique_ptr<ReportTables> m_tables;
};

// Runs once before any slot. Every test that reads a PDF back needs pdftotext on the path, so
// without it the whole run stops here with a hint.
void TestReport::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed: scripts/deps.sh installs it");
}

void TestReport::init()
{
    m_folder = std::make_unique<StagedFolder>();
    m_tables = std::make_unique<ReportTables>();
    // A fixed moment makes [DATE] repeatable; the expressions row "today" expects 2026-3-14 from
    // it.
    Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 0)));
    // Simplified Chinese is the default, and slots that need another language switch after this.
    useLanguage(kChinese);
}

// Tears down in the reverse order of init. It then restores the real clock, replaces the session
// with a default one and closes the language file, so the next slot's useLanguage starts from
// nothing.
void TestReport::cleanup()
{
    m_tables.reset();
    m_folder.reset();
    Clock::reset();
    session() = Session();
    CloseLangFile();
}

// Runs prepare, then reads the notice, then exports. The notice is read even when prepare fails,
// and export runs only after a successful prepare. Any failure returns an empty string, which
// makes the caller's inOrder or contains checks fail. pages is written only on success.
QString TestReport::print(const ReportRequest &request, int *pages, QString *notice)
{
    Report report;
    const Status prepared = report.prepare(request);
    // A failed prepare is only logged here; the empty result returned below is what fails the
    // test.
    if (!prepared) qWarning() << prepared.message();
    // Fallback notices come from prepare, so the notice is captured before export and whatever the
    // outcome.
    if (notice) *notice = report.notice();
    const QString path = pdfPath(QStringLiteral("out"));
    int count = 0;
    // Reusing the failed prepare status skips the export and sends the failure through the same
    // early return.
    const Status written = prepared ? report.exportPdf(path, &count) : prepared;
    if (!written) return {};
    if (pages) *pages = count;
    // A mismatch with pdfPages only warns, so the text is still returned and checked.
    if (pdfPages(path) != count) qWarning() << "pdfinfo disagrees on the page count";
    return pdfText(path);
}

// Each row names a language, the data source to print, the report name that source must resolve
// to, and strings that must appear in this order in the PDF text. The note and task texts are data
// and print unchanged in English. In the notebook rows the second note must come after the first
// page's .1. marker.
void TestReport::namedReports_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("expected"); // title, captions, rows in order

    // addCards(3) in namedReports yields these three zero-padded names.
    const QStringList cards{QStringLiteral("Name000"), QStringLiteral("Name001"), QStringLiteral("Name002")};
    QTest::newRow("address book, simplified")
        << kChinese << "AddrBook"
        << "RptAddrBook"
        << (QStringList{QStringLiteral("我的通讯录"), QStringLiteral("关系"), QStringLiteral("家庭电话"),
                        QStringLiteral("办公电话")} +
            cards + QStringList{QStringLiteral("第 1 页，共 1 页")});
    // Traditional Chinese uses the same report name as simplified but has its own captions and
    // footer wording.
    QTest::newRow("address book, traditional")
        << kTraditional << "AddrBook"
        << "RptAddrBook"
        << (QStringList{QStringLiteral("我的通訊錄"), QStringLiteral("關係"), QStringLiteral("電子郵箱")} +
            cards + QStringList{QStringLiteral("第 1 頁，共 1 頁")});
    // In English the address book resolves to a differently named report, RptAddrBooken.
    QTest::newRow("address book, English")
        << kEnglish << "AddrBook"
        << "RptAddrBooken"
        << (QStringList{QStringLiteral("Address Book"), QStringLiteral("Relationship"),
                        QStringLiteral("Full Name"), QStringLiteral("Office Tel")} +
            cards + QStringList{QStringLiteral("Page 1 of 1")});
    // Type 1 prints as 约会 and type 2 as 计划, in insertion order. The √ belongs to the second task,
    // the one added with true.
    QTest::newRow("schedule list, simplified")
        << kChinese << "Task"
        << "RptTaskList" << QStringList{QStringLiteral("日程列表"),
                                        QStringLiteral("类型"),
                                        QStringLiteral("约会"),
                                        QStringLiteral("2026-3-1"),
                                        QStringLiteral("开会讨论预算"),
                                        QStringLiteral("计划"),
                                        QStringLiteral("√"),
                                        QStringLiteral("每周锻炼"),
                                        QStringLiteral("第 1 页，共 1 页")};
    QTest::newRow("schedule list, English")
        << kEnglish << "Task"
        << "RptTaskListEn" << QStringList{QStringLiteral("Schedule List"), QStringLiteral("Description"),
                                          QStringLiteral("Appointment"),   QStringLiteral("开会讨论预算"),
                                          QStringLiteral("Plan"),          QStringLiteral("每周锻炼"),
                                          QStringLiteral("Page 1 of 1")};
    QTest::newRow("notebook, simplified")
        << kChinese << "NoteBook"
        << "NoteBook" << QStringList{QStringLiteral("记事本"),         QStringLiteral("分组："),
                                     QStringLiteral("日期："),         QStringLiteral("2026-3-2"),
                                     QStringLiteral("标题："),         QStringLiteral("第一篇"),
                                     QStringLiteral("今天天气很好。"), QStringLiteral(".1."),
                                     QStringLiteral("第二篇"),         QStringLiteral(".2.")};
    QTest::newRow("notebook, English")
        << kEnglish << "NoteBook"
        << "NoteBook"
        << QStringList{QStringLiteral("Notebook"), QStringLiteral("Group:"), QStringLiteral("Date:"),
                       QStringLiteral("Title:"),   QStringLiteral("第一篇"), QStringLiteral(".1."),
                       QStringLiteral("第二篇"),   QStringLiteral(".2.")};
}

// Fills all three sources every time so that any row can pick its own. For the address book and
// task rows, the name lookup for the current language must match the row's report. The notebook
// row has no such lookup here.
void TestReport::namedReports()
{
    QFETCH(QString, language);
    QFETCH(QString, source);
    QFETCH(QString, report);
    QFETCH(QStringList, expected);
    useLanguage(language);
    m_tables->addCards(3);
    m_tables->addTask(1, QDate(2026, 3, 1), QStringLiteral("开会讨论预算"));
    m_tables->addTask(2, QDate(2026, 3, 2), QStringLiteral("每周锻炼"), true);
    m_tables->addNote(0, QDate(2026, 3, 2), QStringLiteral("第一篇"), QStringLiteral("今天天气很好。"));
    m_tables->addNote(0, QDate(2026, 3, 3), QStringLiteral("第二篇"), QStringLiteral("明天去公园。"));

    if (source == u"AddrBook") QCOMPARE(addrBookReportName(), report);
    if (source == u"Task") QCOMPARE(taskListReportName(), report);
    ReportRequest request;
    request.name = report;
    // Any source other than AddrBook and Task picks the notebook.
    request.data = source == u"AddrBook" ? m_tables->addrBook.get()
                   : source == u"Task"   ? m_tables->task.get()
                                         : m_tables->noteBook.get();
    // The notebook's body is filled by the program; a plain body prints as it is.
    request.functions.addText(QStringLiteral("NoteBody"),
                              [](const QStringList &args) { return args.value(0); });
    QString notice;
    const QString text = print(request, nullptr, &notice);
    // An empty notice means the layout was used as found, without falling back. A non-empty notice
    // becomes the failure text.
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
    QVERIFY2(inOrder(text, expected), qPrintable(text));
}

// 130 cards must spill onto at least three pages. Finding each name exactly once, and all of them
// in order, shows that no row is lost or repeated at a page break.
void TestReport::longListKeepsEveryRowInOrder()
{
    m_tables->addCards(130);
    ReportRequest request;
    request.name = addrBookReportName();
    request.data = m_tables->addrBook.get();
    int pages = 0;
    const QString text = print(request, &pages);
    QVERIFY(pages >= 3);
    QStringList names;
    // Rebuilds the names that addCards gives: i = 7 gives Name007 and i = 129 gives Name129.
    for (int i = 0; i < 130; ++i)
        names.append(QStringLiteral("Name%1").arg(i, 3, 10, QLatin1Char('0')));
    QVERIFY(inOrder(text, names));
    for (const QString &name : names)
        QCOMPARE(text.count(name), 1);
    // Captions repeat on every page, the title only on the first, the footer counts pages.
    QCOMPARE(text.count(QStringLiteral("家庭电话")), pages);
    QCOMPARE(text.count(QStringLiteral("我的通讯录")), 1);
    // With 3 pages this looks for 第 3 页，共 3 页, which only the last page's footer can carry.
    QVERIFY(text.contains(QStringLiteral("第 %1 页，共 %1 页").arg(pages)));
}

// Adds three notes in one group. Only the current one, the second, must print. Its body is a
// marker that the rich NoteBody function expands to 150 lines, enough for at least three pages.
void TestReport::noteBookPrintsTheCurrentNoteAndSplitsItsBody()
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines.append(QStringLiteral("第%1行 note line %1").arg(i));
    m_tables->addNote(1, QDate(2026, 1, 5), QStringLiteral("短笔记"), QStringLiteral("plain body"));
    // The @!@ prefix is what the NoteBody handler below tests for before substituting the long
    // text.
    m_tables->addNote(1, QDate(2026, 1, 6), QStringLiteral("长笔记"), QStringLiteral("@!@1"));
    m_tables->addNote(1, QDate(2026, 1, 7), QStringLiteral("另一篇"), QStringLiteral("other body"));
    // MoveTo(1) selects 长笔记, the second note added; the last check shows that RecNo still reads 1
    // after printing.
    m_tables->noteBook->MoveTo(1);

    ReportRequest request;
    request.name = noteBookReportName();
    request.data = m_tables->noteBook.get();
    // Current limits the report to the selected record, which is why 短笔记 and 另一篇 must be absent.
    request.rows = ReportData::Rows::Current;
    // Overrides the text of the layout object memo4; the check below expects it before the note's
    // title.
    request.objectTexts.insert(QStringLiteral("memo4"), QStringLiteral("工作"));
    QStringList calls;
    // As the notebook does: a body with the marker is read from its member by note id.
    request.functions.addRich(
        QStringLiteral("NoteBody"), [&](const QStringList &args, QTextDocument &document) {
            // Records each call's arguments joined by '|' so the test can see how often the
            // function ran and with what.
            calls.append(args.join(u'|'));
            document.setPlainText(args.value(0).startsWith(QStringLiteral("@!@")) ? lines.join(u'\n')
                                                                                  : args.value(0));
        });
    int pages = 0;
    const QString text = print(request, &pages);
    // Exactly one call, with the marker body first and 2 as the second argument.
    QCOMPARE(calls, QStringList{QStringLiteral("@!@1|2")});
    QVERIFY(pages >= 3);
    QVERIFY(inOrder(text, {QStringLiteral("工作"), QStringLiteral("长笔记")}));
    QVERIFY(!text.contains(QStringLiteral("短笔记")));
    QVERIFY(!text.contains(QStringLiteral("另一篇")));
    QVERIFY(inOrder(text, lines));
    for (int i = 1; i <= 150; ++i)
        QVERIFY2(text.count(QStringLiteral("note line %1\n").arg(i)) +
                         text.count(QStringLiteral("note line %1 ").arg(i)) ==
                     1,
                 qPrintable(QString::number(i)));
    // The first page's .1. marker and the last page's marker (for example .3. for three pages)
    // appear in that order.
    QVERIFY(inOrder(text, {QStringLiteral(".1."), QStringLiteral(".%1.").arg(pages)}));
    QCOMPARE(m_tables->noteBook->RecNo(), 1); // printing did not move the note list
}

// For each language and each of its three report names, the staged .frf file must equal the
// built-in layout. Writing the built-in with layoutBytes and parsing it back must also give an
// equal layout.
void TestReport::layoutFilesRoundTrip()
{
    for (const QString &language : {kChinese, kTraditional, kEnglish}) {
        useLanguage(language);
        for (const QString &name : {taskListReportName(), addrBookReportName(), noteBookReportName()}) {
            const std::optional<ReportLayout> builtIn = builtInLayout(name);
            QVERIFY2(builtIn, qPrintable(name));
            ReportLayout staged;
            QVERIFY(loadLayoutFile(layoutFolder() + name + QStringLiteral(".frf"), &staged));
            QVERIFY2(staged == *builtIn, qPrintable(language + name));
            ReportLayout back;
            QVERIFY(parseLayout(layoutBytes(*builtIn), &back));
            QVERIFY(back == *builtIn);
        }
    }
}

// Edits a copy of the built-in address layout, saves it as 亲友, then prints it twice: once straight
// from memory and once through request.layoutPath. Equal PDF text shows that saving and loading
// kept everything that reaches the page.
void TestReport::savedLayoutRendersLikeTheLayoutItself()
{
    m_tables->addCards(40);
    ReportLayout layout = *builtInLayout(QStringLiteral("RptAddrBook"));
    layout.title = QStringLiteral("亲友名单");
    layout.orientation = QPageLayout::Landscape;
    // Dropping column 0 removes the 关系 caption, and a check below confirms it is gone.
    layout.columns.removeAt(0);
    layout.columns[0].align = Qt::AlignRight;
    layout.recordFont.size = 14;
    layout.footer = QStringLiteral("<[PAGE#]>");
    const QString path = layoutPath(QStringLiteral("亲友"));
    QVERIFY(saveLayoutFile(path, layout));

    ReportRequest request;
    request.name = QStringLiteral("RptAddrBook");
    request.data = m_tables->addrBook.get();
    Report direct;
    // This prepare overload takes the layout object itself, so no layout file is read.
    QVERIFY(direct.prepare(layout, request));
    QVERIFY(direct.exportPdf(pdfPath(QStringLiteral("direct"))));

    // From here the layout is read from the saved file.
    request.layoutPath = path;
    int pages = 0;
    const QString fromFile = print(request, &pages);
    QCOMPARE(fromFile, pdfText(pdfPath(QStringLiteral("direct"))));
    QVERIFY(fromFile.contains(QStringLiteral("亲友名单")));
    QVERIFY(!fromFile.contains(QStringLiteral("关系")));
    // The footer <[PAGE#]> becomes, for example, <2> on the last of two pages.
    QVERIFY(fromFile.contains(QStringLiteral("<%1>").arg(pages)));
}

// Each row is written over the address book's layout file, along with the notice key whose leading
// text is expected. Non-JSON bytes, a valid layout cut to its first 300 bytes, JSON of another
// shape and an empty file all count as damaged. A well-formed layout that names a field the data
// lacks, or a function nobody registered, is reported as an unknown name instead.
void TestReport::badLayoutFallsBackToBuiltIn_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("noticeKey");
    QTest::newRow("not JSON") << QByteArray("\x89PNG garbage {{{") << "RptFileDamaged";
    QTest::newRow("cut short") << layoutBytes(*builtInLayout(QStringLiteral("RptAddrBook"))).left(300)
                               << "RptFileDamaged";
    QTest::newRow("JSON of something else")
        << QByteArray(R"({"version": 1, "title": {"text": "x"}})") << "RptFileDamaged";
    QTest::newRow("empty file") << QByteArray() << "RptFileDamaged";
    QByteArray unknownField = layoutBytes(*builtInLayout(QStringLiteral("RptAddrBook")));
    unknownField.replace("\"HomeTel\"", "\"NoSuchField\"");
    QTest::newRow("field the data lacks") << unknownField << "RptUnknownName";
    QByteArray unknownFunction = layoutBytes(*builtInLayout(QStringLiteral("RptAddrBook")));
    // The escaped quotes keep the JSON string valid, so only the unregistered Secret call is
    // wrong.
    unknownFunction.replace("我的通讯录", "[Secret(\\\"name\\\")]");
    QTest::newRow("function nobody registered") << unknownFunction << "RptUnknownName";
}

// Writes the row's content as the address layout and prints. It expects a notice naming the
// problem and the switch to the built-in layout, the built-in title and both cards in the PDF, and
// the file left byte for byte as written.
void TestReport::badLayoutFallsBackToBuiltIn()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, noticeKey);
    m_tables->addCards(2);
    QFile file(layoutPath(QStringLiteral("RptAddrBook")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    ReportRequest request;
    request.name = QStringLiteral("RptAddrBook");
    request.data = m_tables->addrBook.get();
    QString notice;
    const QString text = print(request, nullptr, &notice);
    // section keeps the text before the first '%', so placeholders filled later with a path or
    // name do not spoil the prefix check. A string without '%' is kept whole.
    const QString firstLine = GetLangStr(noticeKey).section(u'%', 0, 0);
    QVERIFY2(notice.startsWith(firstLine), qPrintable(notice));
    // Only the damaged-file notice is expected to name the path.
    if (noticeKey == u"RptFileDamaged") QVERIFY(notice.contains(file.fileName()));
    QVERIFY(notice.contains(GetLangStr(QStringLiteral("RptUseBuiltIn"))));
    QVERIFY2(
        inOrder(text, {QStringLiteral("我的通讯录"), QStringLiteral("Name000"), QStringLiteral("Name001")}),
        qPrintable(text));
    // The damaged file is the user's: it stays as it was.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

// An unknown report name fails with RptNoLayout filled with that name. A known name with no data
// also fails, on the same Report object.
void TestReport::missingReportIsAnError()
{
    ReportRequest request;
    request.name = QStringLiteral("NoSuchReport");
    request.data = m_tables->addrBook.get();
    Report report;
    const Status s = report.prepare(request);
    QVERIFY(!s);
    QCOMPARE(s.message(), GetLangStr(QStringLiteral("RptNoLayout")).arg(QStringLiteral("NoSuchReport")));

    request.name = QStringLiteral("RptAddrBook");
    request.data = nullptr;
    QVERIFY(!report.prepare(request));
}

// Bracketed names match fields whatever their case, dates print without leading zeros, page
// placeholders stay as written, and [DATE] reads the fixed clock. Function names also ignore case,
// so Join reaches the handler registered as join. Of its arguments, quoted "name" yields the
// field's 张三, quoted "-x-" stays literal and bare id yields 7. A ] inside quotes does not close
// the bracket, and an unclosed or empty bracket prints as written.
void TestReport::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "我的通讯录"
                           << "我的通讯录";
    QTest::newRow("field, any case") << "[NAME] ([sex])"
                                     << "张三 (男)";
    QTest::newRow("date field") << "[workday]"
                                << "2005-3-14";
    QTest::newRow("page numbers wait for painting") << "第 [PAGE#] 页/[TOTALPAGES#]"
                                                    << "第 [PAGE#] 页/[TOTALPAGES#]";
    QTest::newRow("today") << "[DATE]"
                           << "2026-3-14";
    QTest::newRow("function with field and literal") << "[Join(\"name\", \"-x-\", id)]"
                                                     << "张三|-x-|7";
    QTest::newRow("quoted bracket") << "[Join(\"a]b\")]"
                                    << "a]b";
    QTest::newRow("unclosed bracket") << "a [name"
                                      << "a [name";
    QTest::newRow("empty brackets") << "[]"
                                    << "[]";
    QTest::newRow("unknown field reads empty") << "<[nope]>"
                                               << "<>";
}

// Builds a one-row table T holding 7, 张三, 男 and 2005-3-14. It checks the evaluated text, and that
// checkText passes for every row except the one naming the missing field nope.
void TestReport::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TDataSet ds(m_tables->mdb, QStringLiteral("T"));
    // Declared as id, Name, Sex and workday; several rows spell these names in other cases.
    ds.FieldDefinitions = {field(QStringLiteral("id"), FieldKind::Integer), strField(QStringLiteral("Name")),
                           strField(QStringLiteral("Sex")),
                           field(QStringLiteral("workday"), FieldKind::Date)};
    QVERIFY(ds.CreateDataSet());
    QVERIFY(ds.Append());
    QVERIFY(ds.FieldByName(QStringLiteral("id")).setValue(7));
    QVERIFY(ds.FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("张三")));
    QVERIFY(ds.FieldByName(QStringLiteral("Sex")).setValue(QStringLiteral("男")));
    QVERIFY(ds.FieldByName(QStringLiteral("workday")).setValue(QDate(2005, 3, 14)));
    QVERIFY(ds.Post());
    const ReportData data(ds);
    ReportFunctions functions;
    functions.addText(QStringLiteral("join"), [](const QStringList &args) { return args.join(u'|'); });
    QCOMPARE(evaluateText(text, {&data, 0, &functions}), expected);
    const bool known = !text.contains(QStringLiteral("nope"));
    QCOMPARE(bool(checkText(text, data, functions)), known);
}

// Layouts live in one folder per language. A saved layout is listed under its file name, not its
// title Mine, with only .frf removed. A file that cannot be read is still listed, under both the
// address book and the task sources.
void TestReport::layoutListAndNames()
{
    const QString folder = layoutFolder();
    QVERIFY(folder.endsWith(QStringLiteral("language/中文(中国)/")));
    ReportLayout mine = *builtInLayout(QStringLiteral("RptAddrBook"));
    mine.title = QStringLiteral("Mine");
    QVERIFY(saveLayoutFile(layoutPath(QStringLiteral("My cards.v2")), mine));
    QFile damaged(layoutPath(QStringLiteral("Broken")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a layout");
    damaged.close();

    auto titles = [](const QList<LayoutFile> &files) {
        QStringList t;
        for (const LayoutFile &f : files)
            t.append(f.title);
        return t;
    };
    QCOMPARE(titles(listLayouts(QStringLiteral("AddrBook"))),
             (QStringList{QStringLiteral("Broken"), QStringLiteral("My cards.v2"),
                          QStringLiteral("RptAddrBook")}));
    QCOMPARE(titles(listLayouts(QStringLiteral("Task"))),
             (QStringList{QStringLiteral("Broken"), QStringLiteral("RptTaskList")}));
    // With no source given, all five files show: the two written here and the three staged
    // built-ins.
    QCOMPARE(listLayouts().size(), 5);

    // Empty, blank, parent-relative and dot-leading names, and names with a slash or backslash,
    // all yield an empty path.
    for (const QString &bad : {QString(), QStringLiteral("  "), QStringLiteral("../evil"),
                               QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral(".hidden")})
        QVERIFY2(layoutPath(bad).isEmpty(), qPrintable(bad));
    // A valid name maps to the folder plus the name plus .frf.
    QCOMPARE(layoutPath(QStringLiteral("我的格式")), folder + QStringLiteral("我的格式.frf"));

    useLanguage(kEnglish);
    QVERIFY(layoutFolder().endsWith(QStringLiteral("language/English/")));
    QCOMPARE(titles(listLayouts(QStringLiteral("AddrBook"))), QStringList{QStringLiteral("RptAddrBooken")});
    // A language without a folder of its own gets one on demand.
    useLanguage(QStringLiteral("Deutsch"));
    // The folder is absent until ensureLayoutFolder creates it. The built-in English-named layout
    // is still found for this language.
    QVERIFY(!QDir(layoutFolder()).exists());
    QVERIFY(ensureLayoutFolder());
    QVERIFY(QDir(layoutFolder()).exists());
    QVERIFY(builtInLayout(QStringLiteral("RptAddrBooken")));
}

// Exporting into a folder that does not exist fails with a message naming the target and leaves no
// file behind; export does not create the missing folders.
void TestReport::pdfToAMissingFolderFails()
{
    m_tables->addCards(1);
    ReportRequest request;
    request.name = QStringLiteral("RptAddrBook");
    request.data = m_tables->addrBook.get();
    Report report;
    QVERIFY(report.prepare(request));
    const QString target = m_folder->path() + QStringLiteral("no/such/folder/out.pdf");
    const Status s = report.exportPdf(target);
    QVERIFY(!s);
    QVERIFY(s.message().contains(target));
    QVERIFY(!QFile::exists(target));
}

QTEST_MAIN(TestReport)
#include "test_report.moc"
