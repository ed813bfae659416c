#include "options/OptionTables.h"

#include "addressbook/AddrFieldDefs.h"
#include "options/Log.h"
#include "platform/Session.h"
#include "storage/datamod.h"

#include <QFileInfo>

namespace tessarin
{

namespace
{

// Opens the item table under `member`, seeding it from the reference when it is empty.
Status openItems(Tdm &d, const QString &member)
{
    if (d.IoItem.FileName != member) {
        if (Status s = d.IoItem.CloseTable(); !s) return s;
        d.IoItem.FileName = member;
    }
    if (Status s = d.IoItem.OpenTable(); !s || !d.IoItem.IsEmpty()) return s;

    // The reference rows are written under the item table's member of the user's archive,
    // then read back as the user's own.
    if (Status s = d.SubInfo.CloseTable(); !s) return s;
    d.SubInfo.FileName = member;
    if (Status s = d.SubInfo.OpenTable(); !s) return s;
    if (d.SubInfo.IsEmpty()) return d.SubInfo.CloseTable();
    TGnDb *reference = d.SubInfo.Database;
    d.SubInfo.Database = &d.UserDB;
    const Status seeded = d.SubInfo.SaveTable();
    d.SubInfo.Database = reference;
    logIfFailed(logOptions, d.SubInfo.CloseTable(), QStringLiteral("closing the reference items"));
    if (!seeded) return seeded;
    if (Status s = d.IoItem.CloseTable(); !s) return s;
    return d.IoItem.OpenTable();
}

} // namespace

bool IsDevelopmentInstallation(const QString &programFolder)
{
    return QFileInfo::exists(programFolder + QLatin1String(DevelopmentMarkerFile));
}

Status OpenOptionTables(Tdm &d)
{
    const Status items =
        openItems(d, session().isChinese() ? QStringLiteral("SubInfo") : QStringLiteral("SubInfoEn"));
    const Status definitions = SetAddrFld(d);
    return items ? definitions : items;
}

Status CloseOptionTables(Tdm &d, bool fieldsChanged, const LayoutProgress &progress)
{
    const Status definitions = fieldsChanged ? RebuildAddrBookLayout(d, progress) : d.UAddrFld.CloseTable();
    const Status items = d.IoItem.CloseTable();
    return definitions ? items : definitions;
}

} // namespace tessarin
