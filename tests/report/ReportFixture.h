// Tables the report tests print, filled with known rows, and the text of a PDF file as
// poppler's pdftotext reads it.
#pragma once

#include "storage/DataSet.h"
#include "storage/MemoryDatabase.h"

#include <memory>

namespace tessarin::test
{

struct ReportTables {
    ReportTables();
    MemoryDatabase mdb;
    // AddrBook with the columns of the address list: rows "Name000" ... in order.
    std::unique_ptr<TDataSet> addrBook;
    std::unique_ptr<TDataSet> task;
    std::unique_ptr<TDataSet> noteBook;

    // Appends `count` cards named "<prefix>000", "<prefix>001" ... with their telephone numbers.
    void addCards(int count, const QString &prefix = QStringLiteral("Name"));
    void addTask(int type, const QDate &date, const QString &desc, bool cyclic = false);
    void addNote(int group, const QDate &date, const QString &title, const QString &body);
};

// The text of a PDF file (pdftotext -layout); empty when it cannot be read.
QString pdfText(const QString &path);
// Number of pages of a PDF file by pdfinfo; -1 when it cannot be read.
int pdfPages(const QString &path);

// The three languages, and switching the active one (its file is read on next use).
inline const QString kChinese = QStringLiteral("中文(中国)");
inline const QString kTraditional = QStringLiteral("中文(繁體)");
inline const QString kEnglish = QStringLiteral("English");
void useLanguage(const QString &name);

// True when every needle occurs in text, each after the one before.
bool inOrder(const QString &text, const QStringList &needles);

} // namespace tessarin::test
