// The local side of a CalDAV/CardDAV sync over a user's real tables: listing 2,000 cards
// and 2,000 schedule items with their stamps (items()), writing each one's text
// (payload()), and taking 2,000 of each from texts into an empty installation (apply(),
// saved to the archive after every 100 as the sync does). Printed beside the first sync's target of
// 10 s, of which the local side should take a small part.
#include "BenchSupport.h"
#include "addressbook/AddrBookFixture.h"

#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/TaskICal.h"
#include "storage/datamod.h"
#include "sync/DavCardStore.h"
#include "sync/DavTaskStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace tessarin;

namespace
{

void fill(Tdm &dm, const ICalTexts &texts, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        if (!test::addCard(dm.AddrBook, {{"name", QStringLiteral("联系人") + n},
                                         {"Mobil", QStringLiteral("139%1").arg(i, 8, 10, QChar(u'0'))},
                                         {"Email", QStringLiteral("p%1@example.cn").arg(i)},
                                         {"company", QStringLiteral("公司") + n},
                                         {"grpname", QStringLiteral("同学")},
                                         {"oicq", n},
                                         {"Birthday", QStringLiteral("1980-05-%1").arg(1 + i % 28)},
                                         {"daytype", i % 4 == 0 ? QStringLiteral("农历") : QString()},
                                         {"memo", QStringLiteral("备注 ") + n}})) {
            std::fprintf(stderr, "could not add card %d\n", i);
            std::exit(1);
        }
        // A quarter yearly on a lunar date (written as 20 years of RDATE), a quarter weekly.
        TGnTbl &task = dm.Task;
        bench::must(task.Append());
        const QDate day = QDate(2026, 1, 1).addDays(i % 365);
        const auto set = [&](const char *field, const QVariant &value) {
            bench::must(task.FieldByName(QLatin1String(field)).Assign(value));
        };
        set("TaskType", 1);
        set("TaskDate", day);
        set("BegTime", QStringLiteral("09:00"));
        set("EndTime", QStringLiteral("10:00"));
        set("TaskDesc", QStringLiteral("约会") + n);
        if (i % 4 < 2) {
            const RecurrenceRule rule = *ruleFromWords(
                i % 4 == 0 ? QStringLiteral("years 1 lunar") : QStringLiteral("weeks 1 2"), day);
            set("CycNeed", true);
            set("CycUnit", cycUnitText(rule.unit));
            set("CycType", int(rule.type));
            set("CycNums", recurrenceDescription(rule, texts.recurrence));
        }
        bench::must(task.Post());
    }
}

bool open(Tdm &dm, const QString &folder)
{
    session().UserDataPath = folder + u'/';
    return test::setUpAddrBook(dm, folder) && dm.Task.OpenTable().ok();
}

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    setAppPath(QStringLiteral(TESSARIN_STAGE_DIR "/"));
    OpenLangFile(QStringLiteral("中文(中国).ini"));
    Clock::set(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    session().CurUserName = QStringLiteral("Tom");
    const ICalTexts texts = ICalTexts::fromLanguage();

    QTemporaryDir desktopFolder, freshFolder;
    Tdm desktop;
    if (!open(desktop, desktopFolder.path())) return 1;
    fill(desktop, texts, count);
    bench::must(desktop.AddrBook.SaveTable());
    bench::must(desktop.Task.SaveTable());
    auto cards = MakeDavCardStore(desktop.AddrBook);
    auto items = MakeDavTaskStore(desktop.Task, texts);

    QElapsedTimer timer;
    timer.start();
    const QList<DavLocalItem> cardList = cards->items();
    const QList<DavLocalItem> itemList = items->items();
    const double listFirst = seconds(timer);
    timer.restart();
    (void)cards->items(); // measured again: UIDs exist and the rows are read already
    (void)items->items();
    const double listAgain = seconds(timer);

    QList<QByteArray> cardTexts, itemTexts;
    timer.restart();
    for (const DavLocalItem &item : cardList)
        cardTexts << cards->payload(item.id);
    const double cardPayloads = seconds(timer);
    timer.restart();
    for (const DavLocalItem &item : itemList)
        itemTexts << items->payload(item.id);
    const double itemPayloads = seconds(timer);

    Tdm fresh;
    if (!open(fresh, freshFolder.path())) return 1;
    // The book filtered as its window filters it (every relation and group shown).
    session().GroupFilter = QStringLiteral("*");
    fresh.AddrBook.setFiltered(true);
    auto freshCards = MakeDavCardStore(fresh.AddrBook);
    auto freshItems = MakeDavTaskStore(fresh.Task, texts);
    DavLocalItem result;
    timer.restart();
    // Saved after every 100, as the sync saves after each batch it fetched.
    for (qsizetype i = 0; i < cardTexts.size(); ++i) {
        bench::must(freshCards->apply(QString(), cardTexts[i], &result));
        if (i % 100 == 99 || i + 1 == cardTexts.size()) bench::must(freshCards->flush());
    }
    const double cardApplies = seconds(timer);
    timer.restart();
    QStringList itemIds;
    for (qsizetype i = 0; i < itemTexts.size(); ++i) {
        bench::must(freshItems->apply(QString(), itemTexts[i], &result));
        itemIds << result.id;
        if (i % 100 == 99 || i + 1 == itemTexts.size()) bench::must(freshItems->flush());
    }
    const double itemApplies = seconds(timer);
    // Every item changed on the other computer: each text replaces its row, compared first
    // with the row as written here.
    timer.restart();
    for (qsizetype i = 0; i < itemTexts.size(); ++i) {
        bench::must(freshItems->apply(itemIds[i], itemTexts[i], &result));
        if (i % 100 == 99 || i + 1 == itemTexts.size()) bench::must(freshItems->flush());
    }
    const double itemReplaces = seconds(timer);

    std::printf("items() of %d cards and %d items, first / again:  %6.2f s / %6.3f s\n", count, count,
                listFirst, listAgain);
    std::printf("payload() of %d cards:                            %6.2f s\n", count, cardPayloads);
    std::printf("payload() of %d items (a quarter lunar):          %6.2f s\n", count, itemPayloads);
    std::printf(
        "sent: items() and every payload(), both kinds:    %6.2f s   target 10 s for the whole sync\n",
        listFirst + cardPayloads + itemPayloads);
    std::printf("apply() of %d cards, saved per 100:               %6.2f s\n", count, cardApplies);
    std::printf("apply() of %d items, saved per 100:               %6.2f s\n", count, itemApplies);
    std::printf("apply() replacing %d items, saved per 100:         %6.2f s\n", count, itemReplaces);
    std::printf(
        "taken: every apply(), both kinds:                 %6.2f s   target 10 s for the whole sync\n",
        cardApplies + itemApplies);
    return 0;
}
