// tessarin-tool vcard: the address book of a user's archive as vCards.
#include "ToolCommand.h"
#include "UserArchive.h"

#include "addressbook/AddrBookEvents.h"
#include "addressbook/AddrBookLayout.h"
#include "addressbook/AddrVCard.h"
#include "storage/datamod.h"

using namespace tessarin;

namespace
{

const char *const kHelp =
    R"(usage: tessarin-tool vcard import|export ARCHIVE FILE [--password P] [--language NAME]

export writes every card of the address book in ARCHIVE (a user's archive, USER.gdb) to
FILE as vCard 4.0, photos from the user's photo archive beside it included.
import adds the cards of FILE (vCard 4.0, 3.0 or 2.1) to that address book: each card
passes the contact import's duplicate rule (a card equal to one already there is skipped),
values without a card field of their own go to the memo (the card counts as simplified),
photos go to the user's photo archive. A malformed file changes nothing; the error names
its line. Prints what was added, merged, skipped and simplified.

--password P   the archive's password (default: the one the program gives the user named
               by the file name)
--language NAME  the language whose field definitions the book was set up with (default
               中文(中国)); the program folder (tessarin-tool --home DIR) holds its file
)";

int fail(const QString &message)
{
    toolErr(QStringLiteral("tessarin-tool vcard: ") + message + u'\n');
    return 1;
}

} // namespace

static ToolCommand cmd("vcard",
                       "vcard import|export ARCHIVE FILE [--password P] [--language NAME]   (the address "
                       "book as vCards; vcard --help)",
                       [](const QStringList &args) -> int {
                           if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
                               toolOut(QString::fromUtf8(kHelp));
                               return 0;
                           }
                           UserArchiveOptions options;
                           if (!parseUserArchiveArgs(args, &options)) {
                               toolErr(QString::fromUtf8(kHelp));
                               return 2;
                           }
                           Tdm d;
                           if (Status s = openUserArchive(d, options); !s) return fail(s.message());
                           installAddrBookEvents(d.AddrBook);
                           if (Status s = CreateAddrBookFromUAddrFld(d); !s) return fail(s.message());
                           const QString file = options.operands.at(1);
                           if (options.action == QLatin1String("export")) {
                               int count = 0;
                               if (Status s = ExportVCardFile(d.AddrBook, file, &count); !s)
                                   return fail(s.message());
                               toolOut(QStringLiteral("exported %1 cards\n").arg(count));
                               return 0;
                           }
                           VCardImportResult result;
                           if (Status s = ImportVCardFile(d.AddrBook, file, &result); !s)
                               return fail(s.message());
                           if (Status s = d.AddrBook.SaveTable(); !s) return fail(s.message());
                           toolOut(
                               summaryLine(result.added, result.merged, result.skipped, result.simplified));
                           return 0;
                       });
