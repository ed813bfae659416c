// TDataSync: the synchronisation engine of the signed-in user. The export writes the user's
// switched-on content groups into a package (an archive in the user's data folder, every
// member encrypted with the package password) with a companion file naming this
// installation and the package's digest, and copies both into the shared folder. The import
// copies a package of the other installation back from the shared folder and merges it into
// the local tables and archives: new records are added, a record that differs asks the user
// once whether to keep the local values or take the package's, and nothing local is ever
// deleted. The companion is removed after an import, so a package is merged once.
//
// A package is merged only when its companion's digest matches it and every table in it can
// be read; otherwise the user is told and nothing changes. Member names of a package are only
// looked up, never turned into file names.
//
// Everything runs on the window thread. A second export or import asked for while one runs
// (a menu command or timer reached through the event loop of a progress update or of the
// choice window) is refused with a message: waiting for the first from inside it would never
// end.
#pragma once

#include "storage/Status.h"
#include "sync/SyncPara.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

namespace tessarin
{

class TDataSet;
class TGnTbl;

// A record that differs between the local table and the package.
struct SyncConflict {
    QString label;          // the table's label ("" for notes)
    QString current;        // the local values, or the local note body
    QString incoming;       // the package's values, or the package's note body
    bool richText = false;  // note bodies: current and incoming are stored bodies (RTF)
    QByteArray currentBody; // note bodies as stored
    QByteArray incomingBody;
};

// What the engine asks of the program around it. Unset members do nothing; an unset
// keepLocal keeps the local values.
struct SyncHooks {
    std::function<void(const QString &text, int position)> progress; // "" keeps the text
    std::function<void(const QString &text)> message;
    std::function<bool(const SyncConflict &conflict)> keepLocal;
};

class TDataSync : public QObject
{
    Q_OBJECT
public:
    // The engine of `userName` (the signed-in user); reads the settings and sets "FileName"
    // to the user's package name.
    explicit TDataSync(const QString &userName, QObject *parent = nullptr);

    TSyncPara Para;
    SyncHooks hooks;

    // The package and its companion in the user's data folder.
    QString packagePath() const;
    QString companionPath() const;

    bool Busy() const { return m_busy; }
    // Asks a running export to stop before its note bodies (a change of user).
    void Cancel() { m_cancel = true; }
    bool Cancelled() const { return m_cancel; }

    // Imports first, then writes the package of the switched-on groups and its companion and
    // copies both into the shared folder. An error names what could not be written; messages
    // the user must see (a missing shared folder) go through hooks.message.
    Status Export();
    // Copies the package back from the shared folder and merges it when another installation
    // wrote it; the companion is removed afterwards.
    Status Import();

    const QString &userName() const { return m_user; }

private:
    Status merge(const QString &digest);
    // Builds the members of the switched-on groups; false in `complete` when cancelled.
    Status collectMembers(QList<QPair<QString, QByteArray>> *members, bool *complete);
    void progress(const QString &text, int position) const;
    void message(const QString &text) const;

    QString m_user;
    bool m_busy = false;
    bool m_cancel = false;
};

// The engine of the signed-in user, kept in the data module (created on first use, released
// by CloseDb); null without a signed-in user.
TDataSync *CurrentDataSync();

} // namespace tessarin
