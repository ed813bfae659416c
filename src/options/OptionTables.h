// The tables the options window edits, made ready as it opens: the income and expense items
// `IoItem` and the address field definitions `AddrFld` (reference) and `UAddrFld` (the
// user's), each under the member of the interface language ("SubInfo", "AddrFld",
// "uAddrFld" for Chinese; "SubInfoEn", "AddrFlden", "uAddrFlden" otherwise).
#pragma once

#include "addressbook/AddrBookLayout.h"
#include "storage/Status.h"

#include <QString>

namespace tessarin
{

class Tdm;

// The file in the program folder whose presence marks a development installation, where
// the options window also edits the reference field definitions.
inline constexpr char DevelopmentMarkerFile[] = "tessarin-develop.marker";

// Whether `programFolder` (with trailing "/") holds the development marker.
bool IsDevelopmentInstallation(const QString &programFolder);

// Points the three tables at the members of the active language and opens them. An empty
// item table is seeded from the reference `SubInfo` and saved; an empty user copy of the
// field definitions from `AddrFld` (SetAddrFld), ordered by FldNo with `name` and `type`
// read-only. A member that exists but cannot be read is never seeded over. Returns the
// first error.
Status OpenOptionTables(Tdm &d);

// Leaves the tables as the window closes. When the user's field definitions changed, the
// cards are carried into their layout (RebuildAddrBookLayout, with `progress`); otherwise the
// definitions are closed and the address book is not touched. The item table is closed.
// Returns the first error.
Status CloseOptionTables(Tdm &d, bool fieldsChanged, const LayoutProgress &progress = {});

} // namespace tessarin
