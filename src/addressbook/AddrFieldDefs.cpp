#include "addressbook/AddrFieldDefs.h"

#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/datamod.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <array>
#include <vector>

namespace tessarin
{

namespace
{

struct TypeWord {
    const char16_t *chinese;
    const char *key; // of the language files' section "Misc"
    FieldKind kind;
};

// In the order the words are tried; the first match wins.
const std::array<TypeWord, 6> kTypeWords = {{
    {u"日期", "FldTypeDate", FieldKind::Date},
    {u"字符", "FldTypeStr", FieldKind::String},
    {u"图片", "FldTypeGraph", FieldKind::Picture},
    {u"备注", "FldTypeMemo", FieldKind::Memo},
    {u"逻辑", "FldTypeBool", FieldKind::Boolean},
    {u"整数", "FldTypeInt", FieldKind::Integer},
}};

// The English language file: the shipped English definitions carry its words, and they
// must still make columns while a Chinese interface is active.
const LangFile &englishFile()
{
    static QString readFrom;
    static LangFile file;
    const QString path = shippedPath() + QStringLiteral("language/English.ini");
    if (path != readFrom) {
        readFrom = path;
        QFile source(path);
        file = source.open(QIODevice::ReadOnly) ? LangFile::parse(source.readAll()) : LangFile();
    }
    return file;
}

// A missing key reads as "", which must not turn a blank type word into a column.
bool sameWord(const QString &typeWord, const QString &languageWord)
{
    return !languageWord.isEmpty() && typeWord == languageWord;
}

// Keeps the first error of a sequence of table operations.
struct FirstError {
    Status status;
    void operator()(const Status &s)
    {
        if (status.ok() && !s.ok()) status = s;
    }
};

// Points a table at another member; an open table is first written back to the member it
// was read from, so no table's rows land under another language's member.
void pointAt(TGnTbl &table, TGnDb *database, const QString &member, FirstError &result)
{
    if (table.Database == database && table.FileName == member) return;
    result(table.CloseTable());
    table.Database = database;
    table.FileName = member;
}

// The kind a type word names; the first word of the table that matches wins.
std::optional<FieldKind> AddrFieldKind(const QString &typeWord)
{
    const QString miscSection = QStringLiteral("Misc");
    for (const TypeWord &word : kTypeWords) {
        const QString key = QLatin1String(word.key);
        if (typeWord == QString::fromUtf16(word.chinese) || sameWord(typeWord, GetLangStr(key)) ||
            sameWord(typeWord, englishFile().text(miscSection, key)))
            return word.kind;
    }
    return std::nullopt;
}

} // namespace

std::optional<FieldDef> AddrBookColumn(const QString &name, const QString &typeWord, int len)
{
    const std::optional<FieldKind> kind = AddrFieldKind(typeWord);
    if (!kind || name.isEmpty()) return std::nullopt;
    switch (*kind) {
    case FieldKind::String:
        if (len < 1) return std::nullopt;
        return strField(name, len);
    case FieldKind::Integer:
        return field(name, name.compare(QLatin1String("userid"), Qt::CaseInsensitive) == 0
                               ? FieldKind::AutoInc
                               : FieldKind::Integer);
    default:
        return field(name, *kind);
    }
}

FieldDefs AddrBookColumns(TDataSet &definitions)
{
    const int fldNo = definitions.FieldIndex(QStringLiteral("FldNo"));
    const int name = definitions.FieldIndex(QStringLiteral("Name"));
    const int type = definitions.FieldIndex(QStringLiteral("type"));
    const int len = definitions.FieldIndex(QStringLiteral("len"));
    if (name < 0 || type < 0) return {};

    struct Definition {
        int fldNo;
        QString name;
        QString type;
        int len;
    };
    std::vector<Definition> rows;
    for (int row = 0; row < definitions.RecordCount(); ++row)
        rows.push_back({definitions.valueAt(row, fldNo).toInt(), definitions.valueAt(row, name).toString(),
                        definitions.valueAt(row, type).toString(), definitions.valueAt(row, len).toInt()});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Definition &a, const Definition &b) { return a.fldNo < b.fldNo; });

    FieldDefs columns;
    QSet<QString> names;
    for (const Definition &row : rows) {
        const std::optional<FieldDef> column = AddrBookColumn(row.name, row.type, row.len);
        if (!column || names.contains(row.name.toLower())) continue;
        names.insert(row.name.toLower());
        columns.append(*column);
    }
    return columns;
}

Status CopyReferenceFieldDefs(Tdm &d)
{
    if (!d.AddrFld.Active())
        return Status::error(QStringLiteral("the reference field definitions are not open"));
    FieldDefs stored;
    QStringList columns;
    for (const FieldDef &def : d.AddrFld.Fields()) {
        if (!def.calculated) {
            stored.append(def);
            columns.append(MemoryDatabase::quoteName(def.name));
        }
    }
    const QString list = columns.join(u',');
    return d.UAddrFld.Recreate(stored, [&] {
        return d.mdb.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                              .arg(MemoryDatabase::quoteName(d.UAddrFld.name()), list,
                                   MemoryDatabase::quoteName(d.AddrFld.name())));
    });
}

Status SetAddrFld(Tdm &d)
{
    const QString userMember =
        session().isChinese() ? QStringLiteral("UAddrFld") : QStringLiteral("UAddrFlden");
    FirstError result;
    pointAt(d.AddrFld, &d.db, userMember.mid(1), result);
    pointAt(d.UAddrFld, &d.UserDB, userMember, result);
    result(d.AddrFld.OpenTable());
    const Status user = d.UAddrFld.OpenTable();
    result(user);
    if (user.ok() && d.UAddrFld.IsEmpty() && d.AddrFld.Active() && !d.AddrFld.IsEmpty()) {
        // The user's first use of this language: the reference definitions become theirs.
        const Status copied = CopyReferenceFieldDefs(d);
        result(copied);
        if (copied) result(d.UAddrFld.SaveTable());
    }
    d.UAddrFld.setIndexFieldNames(QStringLiteral("FldNo"));
    // A definition's name and type make its column: the windows edit only how it shows.
    d.UAddrFld.setFieldReadOnly(QStringLiteral("name"), true);
    d.UAddrFld.setFieldReadOnly(QStringLiteral("type"), true);
    return result.status;
}

void CreateAddrBookFldDef(Tdm &d)
{
    d.AddrBook.FieldDefinitions = AddrBookColumns(d.UAddrFld);
}

} // namespace tessarin
