// Expressions in the texts of a layout. A text is printed as written except for the parts
// in square brackets:
//   [PAGE#]             the page number          [TOTALPAGES#]  the number of pages
//   [DATE]              today's short date
//   [Field]             the text of a field of the current row
//   [Func("a", "b")]    a function of the program; an argument that names a field passes
//                       that field's text, any other argument passes itself
// A "[" without its "]" is printed as it stands. Page numbers are known only when pages
// are painted: before, evaluation leaves [PAGE#] and [TOTALPAGES#] in the text and
// withPageNumbers fills them in.
#pragma once

#include "report/ReportData.h"
#include "storage/Status.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>

class QTextDocument;

namespace tessarin::report
{

// The functions of the program that layouts may call, by name (case-insensitive). A text
// function gives a text; a rich function fills a rich-text area (it is called when the
// area's whole text is one call of it).
class ReportFunctions
{
public:
    using TextFunction = std::function<QString(const QStringList &args)>;
    using RichFunction = std::function<void(const QStringList &args, QTextDocument &document)>;

    void addText(const QString &name, TextFunction function)
    {
        m_text.insert(name.toLower(), std::move(function));
    }
    void addRich(const QString &name, RichFunction function)
    {
        m_rich.insert(name.toLower(), std::move(function));
    }
    const TextFunction *text(const QString &name) const;
    const RichFunction *rich(const QString &name) const;

private:
    QHash<QString, TextFunction> m_text;
    QHash<QString, RichFunction> m_rich;
};

// One bracketed call: the function's name and its arguments as written (quotes removed).
struct ReportCall {
    QString name;
    QStringList args;
    bool isCall = false; // false for a bare name such as [Title] or [PAGE#]
};

// The call when `text` is exactly one bracketed call (blanks around it allowed).
std::optional<ReportCall> singleCall(const QString &text);

struct ExpressionContext {
    const ReportData *data = nullptr;
    int row = -1; // -1 outside the record band: fields read as ""
    const ReportFunctions *functions = nullptr;
};

QString evaluateText(const QString &text, const ExpressionContext &context);
// The arguments of a call with field names replaced by the fields' texts.
QStringList callArguments(const ReportCall &call, const ExpressionContext &context);
QString withPageNumbers(const QString &text, int page, int pages);

// Checks that every bracketed name in `text` is a field of the data, a function of the
// program or a page name. The error names the first unknown name.
Status checkText(const QString &text, const ReportData &data, const ReportFunctions &functions);

} // namespace tessarin::report
