// The task search's statement: words of the text and of the contacts (all words, any
// word, or the exact text), status, kind and a date range, joined in a fixed order. Every
// value the user typed goes into the statement as a quoted literal.
#pragma once

#include <QDateTime>
#include <QString>

namespace tessarin
{

enum class WordMatch { AllWords = 0, AnyWord = 1, Exactly = 2 };

struct TaskSearchCriteria {
    QString desc;
    int descOp = 0; // WordMatch; any other value leaves the part empty ("()")
    QString contacts;
    int contactOp = 0;
    QString status;
    int kind = 0;      // TaskType, 0 for any
    QDateTime begDate; // invalid when not ticked
    QDateTime endDate; // invalid when not ticked; a plan is found by its end date

    // Whether anything is asked for (Find is enabled).
    bool isEmpty() const;
};

QString taskSearchStatement(const TaskSearchCriteria &criteria);

} // namespace tessarin
