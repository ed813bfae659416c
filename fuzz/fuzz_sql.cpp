// The SQL dialect: any statement text is translated and run by a query object over two
// small tables, as the windows run the program's statements, and used as a filter.
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"
#include "storage/SqlDialect.h"

#include <cstdint>

using namespace tessarin;

namespace
{

// Built once per process. mdb is declared first, so the tables and the query that take it in their
// initializers are made after it.
struct Tables {
    MemoryDatabase mdb;
    TDataSet task{mdb, QStringLiteral("Task")};
    TDataSet book{mdb, QStringLiteral("AddrBook")};
    // The query is given both table names, so statements can use Task and AddrBook.
    TQuery query{mdb, QStringLiteral("TmpQry"), {QStringLiteral("Task"), QStringLiteral("AddrBook")}};

    Tables()
    {
        // Field definitions are set once here, and reset builds the tables from them anew.
        task.FieldDefinitions = {field(QStringLiteral("TaskID"), FieldKind::AutoInc),
                                 strField(QStringLiteral("TaskDesc"), 40),
                                 field(QStringLiteral("TaskDate"), FieldKind::Date),
                                 field(QStringLiteral("finishDate"), FieldKind::DateTime),
                                 field(QStringLiteral("CycNeed"), FieldKind::Boolean),
                                 field(QStringLiteral("priority"), FieldKind::Integer),
                                 field(QStringLiteral("Big"), FieldKind::Int64),
                                 field(QStringLiteral("Note"), FieldKind::Memo)};
        book.FieldDefinitions = {field(QStringLiteral("userid"), FieldKind::AutoInc),
                                 strField(QStringLiteral("name"), 20), strField(QStringLiteral("relate"), 50),
                                 field(QStringLiteral("birthday"), FieldKind::Date)};
    }

    // The same rows before every input, so that a crash reproduces from its input alone.
    bool reset()
    {
        // Closing first drops the rows left or changed by the previous input.
        task.Close();
        book.Close();
        // Each table gets one row. Big's 5000000000 lies beyond 32 bits, and the two dates are
        // spelled in different forms.
        return task.CreateDataSet() && book.CreateDataSet() &&
               query.ExecSql(QStringLiteral("insert into Task(TaskDesc, TaskDate, CycNeed, priority, Big) "
                                            "values('北京会议', '2005-3-14', true, 1, 5000000000)")) &&
               query.ExecSql(QStringLiteral("insert into AddrBook(name, relate, birthday) "
                                            "values('张三', '同事', '3/14/1970')"));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Tables t;
    // An input whose reset fails is skipped rather than run over unknown rows.
    if (!t.reset()) return 0;
    const QString statement = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Leading space and case are ignored, so "  SELECT ..." is opened as a query and every field
    // of every row is read as text.
    if (statement.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
        if (t.query.OpenSql(statement)) {
            for (t.query.First(); !t.query.Eof(); t.query.Next()) {
                for (int i = 0; i < t.query.Fields().size(); ++i)
                    (void)t.query.FieldAt(i).AsString();
            }
        }
    } else {
        (void)t.query.ExecSql(statement); // errors are expected; crashes are not
    }
    // The same text is also tried as the Task filter. Counting the rows runs the filter over them,
    // and turning it off leaves the table unfiltered.
    t.task.setFilter(statement);
    t.task.setFiltered(true);
    (void)t.task.RecordCount();
    t.task.setFiltered(false);
    return 0;
}
