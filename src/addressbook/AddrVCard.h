// The address book as vCards: export of the cards of the current view as vCard 4.0, and
// import of vCard 4.0, 3.0 and 2.1 files into the book.
//
// Card columns and properties:
//   name FN and N, nickname NICKNAME, sex GENDER (男 M, 女 F), Mobil TEL cell, HomeTel TEL
//   home voice, Otel TEL work voice, hfax TEL home fax, ofax TEL work fax, pager TEL pager,
//   Email EMAIL, street/city/province/postcode/nation ADR home, office/ostreet/ocity/
//   oProvince/opostcode/onation ADR work, company/dept ORG, duty TITLE, Birthday BDAY,
//   MemoDay ANNIVERSARY, memo NOTE, hpage URL, opage URL work, photo PHOTO (the picture from
//   the user's photo archive), relations and groups CATEGORIES.
// A birthday or memorial day that recurs on its lunar date (daytype or mdaytype "农历")
// also carries X-TESSARIN-LUNAR-BDAY or X-TESSARIN-LUNAR-ANNIVERSARY with the lunar date
// ("1990-08-15", a leap month as "1990-L04-15"); BDAY stays the Gregorian date of birth
// that other programs understand. Every other stored column but the derived ones (age,
// chnchar, WestStar, workdate, CardSelected, userid) travels as X-TESSARIN-<COLUMN>, so
// that a card comes back as it left.
//
// Import reads the whole file first; a malformed file is refused with the line at fault
// and changes nothing. Each card then passes AddrBook's before-post event and the contact
// import's duplicate rule (an equal card that was already in the book is skipped). Values
// that have no column of their own (a third mobile number, an unknown kind of address)
// are kept at the end of the memo and the card counts as simplified. A failure part-way
// removes the cards this import added, so the book is as it was.
#pragma once

#include "storage/Status.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace tessarin
{

class TDataSet;

struct VCardImportResult {
    int cards = 0;      // cards read from the file
    int added = 0;      // cards kept in the book
    int merged = 0;     // cards folded into one already there (none: the rule only skips)
    int skipped = 0;    // cards equal to one already in the book
    int simplified = 0; // cards with values kept only in the memo
};

// The photo archive of the signed-in user (CurUserName + "Photo.gdb").
QString PhotoArchiveName();

struct VCard;

// The vCard 4.0 of the card at visible row `row` of the book, without moving the book;
// `uid`, when not empty, is written as its UID.
QByteArray CardVCard(TDataSet &addrBook, int row, const QString &uid = {});

// A picture read with a card, still to be written to the photo archive (PhotoArchiveName)
// under `member`; both empty when there is none to write.
struct VCardPhoto {
    QString member;
    QByteArray data;
};

// Fills the card being inserted or edited in the book from one card of ReadVCards, as the
// import does. With `replace` (the text replaces a card that exists) a column that a
// standard property carries is cleared where the text has no such property; the other
// columns are cleared where their X-TESSARIN- property is missing from a text that carries
// any (this program wrote it) and kept as they are where the text carries none (another
// program wrote it). An error names the line of the value refused.
Status FillCardFromVCard(TDataSet &addrBook, const VCard &card, bool replace, VCardPhoto *photo);

// The vCards of the book's visible cards, in the order shown.
QByteArray ExportVCardBytes(TDataSet &addrBook);

// Writes them to `path`, replacing the file only once it is written whole. `count` gets
// the number of cards written.
Status ExportVCardFile(TDataSet &addrBook, const QString &path, int *count = nullptr);

// Imports the cards of a vCard file's bytes. `progress` hears (card, cards).
Status ImportVCardBytes(TDataSet &addrBook, const QByteArray &bytes, VCardImportResult *result,
                        const std::function<void(int done, int total)> &progress = {});

Status ImportVCardFile(TDataSet &addrBook, const QString &path, VCardImportResult *result,
                       const std::function<void(int done, int total)> &progress = {});

} // namespace tessarin
