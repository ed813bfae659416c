// tessarin-tool ical: the schedule of a user's archive as iCalendar.
#include "ToolCommand.h"
#include "UserArchive.h"

#include "scheduler/TaskICal.h"
#include "storage/datamod.h"

using namespace tessarin;

namespace
{

// Help text handed to runArchiveTransfer with the command name; the one-line summary registered
// below sends users to `ical --help` for it.
const char *const kHelp =
    R"(usage: tessarin-tool ical import|export ARCHIVE FILE [--password P] [--language NAME]

export writes every schedule item in ARCHIVE (a user's archive, USER.gdb) to FILE as
iCalendar: appointments, plans, holidays and matches as VEVENT, to-dos as VTODO, rules as
RRULE where one gives exactly the item's days, else as the RDATE list of its days for the
next 20 years, reminders as VALARM.
import adds the VEVENT and VTODO items of FILE to the schedule. A rule the program cannot
express keeps the item on its first day only (counted as simplified); instances that
override a series are merged into it; an item equal to one already there is skipped. A
malformed file changes nothing; the error names its line. Prints what was added, merged,
skipped and simplified.

--password P   the archive's password (default: the one the program gives the user named
               by the file name)
--language NAME  the language the stored words (rules, status, reminder units) are written
               in (default 中文(中国)); the program folder (tessarin-tool --home DIR) holds
               its file
)";

} // namespace

// Registers `ical`: the lambda passes its arguments unchanged to runArchiveTransfer, with a
// description holding the command name, this help, the noun for counts ("items"), and callbacks to
// open, export, import and save the archive's Task table.
static ToolCommand cmd("ical",
                       "ical import|export ARCHIVE FILE [--password P] [--language NAME]   (the schedule as "
                       "iCalendar; ical --help)",
                       [](const QStringList &args) {
                           // The open step only opens Task; export, import and save then all work
                           // on that same `d.Task`.
                           return runArchiveTransfer(
                               args, {"ical", kHelp, "items", [](Tdm &d) { return d.Task.OpenTable(); },
                                      [](Tdm &d, const QString &file, int *count) {
                                          // `count` receives the number of items written; the
                                          // texts come from ICalTexts::fromLanguage(), so stored
                                          // rule, status and reminder words are read in the chosen
                                          // language.
                                          return ExportICalFile(d.Task, ICalTexts::fromLanguage(), file,
                                                                count);
                                      },
                                      [](Tdm &d, const QString &file, TransferCounts *counts) {
                                          // The import's own result record is copied into the
                                          // shared TransferCounts in the order added, merged,
                                          // skipped, simplified, which must match that struct's
                                          // member order.
                                          ICalImportResult r;
                                          const Status s =
                                              ImportICalFile(d.Task, file, ICalTexts::fromLanguage(), &r);
                                          *counts = {r.added, r.merged, r.skipped, r.simplified};
                                          // The counts are filled before the status is returned,
                                          // so they are set even when the import reports an error.
                                          return s;
                                      },
                                      [](Tdm &d) { return d.Task.SaveTable(); }});
                       });
