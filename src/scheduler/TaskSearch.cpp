/*
 * Builds the task search's select statement from TaskSearchCriteria. Each criterion that is set
 * becomes one condition, in this order: text words, contact words, status, kind, start date, end
 * date. The conditions are joined with and. Typed values reach the statement only through
 * MemoryDatabase::quote, and dates go in as day-number texts. Rows come back ordered by TaskDate,
 * then BegTime.
 */
#include "scheduler/TaskSearch.h"

#include "platform/DateValue.h"
#include "storage/MemoryDatabase.h"

#include <QRegularExpression>

namespace tessarin
{

namespace
{

// "(field like '%w1%') and (…)" or "… or  (…)", or "(field = 'text')"; empty for an unknown match.
QString wordsPart(const QString &field, const QString &text, int op)
{
    QString part;
    if (op == int(WordMatch::Exactly)) {
        part = u'(' + field + QStringLiteral(" = ") + MemoryDatabase::quote(text.trimmed()) +
               QStringLiteral(") and ");
    } else if (op == int(WordMatch::AllWords) || op == int(WordMatch::AnyWord)) {
        const QString joint =
            op == int(WordMatch::AllWords) ? QStringLiteral(") and ") : QStringLiteral(") or  ");
        // Several blanks between words count as one.
        for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
            part +=
                u'(' + field + QStringLiteral(" like ") + MemoryDatabase::quote(u'%' + word + u'%') + joint;
    }
    // Each joint is six characters, so chopping five leaves the closing parenthesis of the last
    // term: "a  b" with AllWords gives two like terms joined by and. An unknown op, or a text of
    // blanks alone, leaves the part empty.
    part.chop(5);
    return part;
}

} // namespace

bool TaskSearchCriteria::isEmpty() const
{
    return desc.isEmpty() && contacts.isEmpty() && status.isEmpty() && kind == 0 && !begDate.isValid() &&
           !endDate.isValid();
}

QString taskSearchStatement(const TaskSearchCriteria &c)
{
    QStringList parts;
    if (!c.desc.isEmpty()) parts << wordsPart(QStringLiteral("Taskdesc"), c.desc, c.descOp);
    if (!c.contacts.isEmpty()) parts << wordsPart(QStringLiteral("TaskContacters"), c.contacts, c.contactOp);
    if (!c.status.trimmed().isEmpty())
        parts << QStringLiteral(" Status = ") + MemoryDatabase::quote(c.status.trimmed());
    if (c.kind > 0) parts << QStringLiteral(" TaskType = %1").arg(c.kind);
    if (c.begDate.isValid())
        parts << QStringLiteral(" (TaskDate is null) or (TaskDate >= ") +
                     dayNumberText(toDateValue(c.begDate)) + u')';
    // Since and binds before or, this part holds for a non-plan on or before the end day, a plan
    // with no RngEndDate, or a row whose RngEndDate is at most the end day.
    if (c.endDate.isValid()) {
        const QString e = dayNumberText(toDateValue(c.endDate));
        parts << QStringLiteral("(TaskDate <= ") + e +
                     QStringLiteral(") and (TaskType <> 2) or (RngEndDate is null) and (TaskType = 2) or "
                                    "(RngEndDate <= ") +
                     e + u')';
    }
    QString where;
    // Each part is wrapped in parentheses so that its own or stays inside it: desc and kind 3 give
    // "((Taskdesc like …)) and ( TaskType = 3)".
    for (int i = 0; i < parts.size(); ++i)
        where += (i == 0 ? QStringLiteral("(") : QStringLiteral(" and (")) + parts[i] + u')';
    return QStringLiteral("select * from Task where ") + where + QStringLiteral(" order by TaskDate,BegTime");
}

} // namespace tessarin
