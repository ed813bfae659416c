// TSyncPara: the synchronisation settings of the signed-in user, each stored under its own
// per-user settings key (booleans as booleans, texts and the two numbers as texts). Most are
// only kept for the options window; the export and import act on the content switches,
// "SyncAll"/"SyncDays", "oopen", "ByDir", "ExpPath" and "FileName".
//
// The FTP password ("FtpPass") and the package password ("PassWord") are secrets: they are
// not read or written here, so that no settings file ever holds them in the clear (the
// options window keeps the FTP password in the desktop's secret service).
#pragma once

#include <QString>

namespace tessarin
{

class TSyncPara
{
public:
    QString FileName;                              // "FileName": package file name in the shared folder
    bool EncodeDB = false;                         // "EncodeDB"
    QString P2pAddr;                               // "P2pAddr"
    QString FtpHost;                               // "FtpHost"
    QString FtpDir;                                // "FtpDir"
    QString FtpUser = QStringLiteral("anonymous"); // "FtpUser"
    QString CycleMin = QStringLiteral("15");       // "CycleMin"
    bool SyncAll = true;                           // "SyncAll": tables whole; else the date limit
    QString SyncDays = QStringLiteral("15");       // "SyncDays"
    bool sAddr = true;                             // "sAddr"
    bool sTask = true;                             // "sTask"
    bool sNote = false;                            // "sNote"
    bool sIoBook = false;                          // "sIoBook"
    bool sStock = false;                           // "sStock"
    bool sMail = false;                            // "sMail"
    bool oclose = false;                           // "oclose"
    bool oopen = false;                            // "oopen": export once at start-up
    bool oCycle = false;                           // "oCycle"
    bool ByDir = false;                            // "ByDir": use the shared folder
    QString ExpPath;                               // "ExpPath": the shared folder
    bool byFtp = false;                            // "byFtp"
    bool ByMail = false;                           // "ByMail"
    QString MailBox;                               // "MailBox"
    bool ByP2p = false;                            // "ByP2p"

    // The package name of a user: user name + "Sync.gdb".
    static QString packageName(const QString &userName);

    // Reads every setting of the signed-in user (the defaults above for keys never written;
    // "FileName" defaults to packageName of the signed-in user).
    void Read();
    // Writes every setting of the signed-in user.
    void Save() const;

    // A key's default as text ("true"/"false" for a switch), "" for keys not held here; the
    // options window reads its defaults from here so that the two never disagree.
    static QString defaultText(const QString &key);

    // The date limit in days (SyncDays as a number; 15 when it is not one).
    int syncDays() const;
};

} // namespace tessarin
