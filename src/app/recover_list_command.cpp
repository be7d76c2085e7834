// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/recover_list_command.h"

#include "document/model/recovery_folder.h"
#include "document/model/recovery_scan.h"

#include <QDateTime>
#include <QTextStream>
#include <cstdio>

// Prints what one scan of the recovery folder found, first the records and then the folder's own
// problems, and turns the outcome into an exit status. RunRecoverListCommand only supplies the
// real folder and standard output.
int RunRecoverList(const QString& base, QTextStream& out) {
    const RecoveryScan scan(base, RecoveryScan::Which::All);
    const bool folderFailed = !scan.FolderProblems().isEmpty();
    int status = folderFailed ? RecoverListFolderFailed : RecoverListOk;
    bool any = false;
    for (const FoundRecord& found : scan.Records()) {
        any = true;
        if (!found.Record) {
            out << found.Problem << '\n';
            // Only an Ok status is lowered to Unreadable, so a folder failure, set before the
            // loop, outranks unreadable records.
            if (status == RecoverListOk) status = RecoverListUnreadable;
            continue;
        }
        const QDateTime edited = QDateTime::fromMSecsSinceEpoch(found.Record->LastEditMs);
        out << found.Caption() << ": last edit " << edited.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            << (found.ProgramRunning ? ", program running" : ", program not running")
            << (found.FileChanged ? ", file changed since" : "") << '\n';
    }
    for (const QString& message : scan.FolderProblems())
        out << message << '\n';
    // After a folder failure an empty list proves nothing, so the line is left out.
    if (!any && !folderFailed) out << "No recovery records in " << base << ".\n";
    out.flush();
    return status;
}

int RunRecoverListCommand() {
    QTextStream out(stdout);
    return RunRecoverList(RecoveryFolder::BaseDirectory(), out);
}
