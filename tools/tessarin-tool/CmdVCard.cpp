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

// Help text handed to runArchiveTransfer with the command name; the registered summary line points
// to `vcard --help`.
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

} // namespace

// Registers `vcard`: the lambda forwards its arguments to runArchiveTransfer with the command
// name, this help, the noun "cards", and callbacks that open, export to, import from and save the
// archive's AddrBook.
static ToolCommand cmd("vcard",
                       "vcard import|export ARCHIVE FILE [--password P] [--language NAME]   (the address "
                       "book as vCards; vcard --help)",
                       [](const QStringList &args) {
                           return runArchiveTransfer(
                               args, {"vcard", kHelp, "cards",
                                      [](Tdm &d) {
                                          // The address-book events are installed first, so they
                                          // are in place when CreateAddrBookFromUAddrFld builds
                                          // and opens the book.
                                          installAddrBookEvents(d.AddrBook);
                                          // The book is built from the UAddrFld field definitions,
                                          // which the --language option's file determines.
                                          return CreateAddrBookFromUAddrFld(d);
                                      },
                                      [](Tdm &d, const QString &file, int *count) {
                                          // `count` receives the number of cards written.
                                          return ExportVCardFile(d.AddrBook, file, count);
                                      },
                                      [](Tdm &d, const QString &file, TransferCounts *counts) {
                                          VCardImportResult r;
                                          // Import works on the opened AddrBook; the result record
                                          // is then copied into the shared counts.
                                          const Status s = ImportVCardFile(d.AddrBook, file, &r);
                                          *counts = {r.added, r.merged, r.skipped, r.simplified};
                                          // The counts are copied before the status is returned,
                                          // so they are set even when the import fails; the order
                                          // added, merged, skipped, simplified must match
                                          // TransferCounts.
                                          return s;
                                      },
                                      [](Tdm &d) { return d.AddrBook.SaveTable(); }});
                       });
