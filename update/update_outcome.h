// How an update check or a download ended, and the state line the update
// window shows for it (rows of the language table):
//
//   outcome          check                               download            row
//   Succeeded        manifest verified (offers may be    size and SHA-256    235 after a download
//                    empty)                              match the manifest  ("Data download is complete.")
//   NotConfigured    no server address is set; nothing   -                   none: nothing offered,
//                    was contacted                                           the local-file page
//   AddressRefused   the address (or a redirect) is      same                232 + reason
//                    neither https nor http to this
//                    computer; nothing was contacted
//   NoConnection     the server could not be reached,    no connection to    232 "Internet connection
//                    or did not serve the manifest       the server          failed!"
//                    (HTTP error); retried 3 x 10 s
//   ManifestRefused  bad signature, or a manifest that   -                   232 + reason; nothing
//                    fails the checks                                        offered
//   TransferFailed   -                                   size or SHA-256     234 "Data download
//                                                        differ, more bytes  failed!"
//                                                        than listed, HTTP
//                                                        error, dropped or
//                                                        stalled, not
//                                                        writable
//   Cancelled        cancelCheck()                       cancel()            234 (a cancelled transfer
//                                                                            is a failed one)
//
// Every outcome but Succeeded comes with a reason (English, for the
// command line and as the detail under the row).
#pragma once

#include <QMetaType>
#include <QString>

namespace vx::update {

enum class Outcome {
    Succeeded,
    NotConfigured,
    AddressRefused,
    NoConnection,
    ManifestRefused,
    TransferFailed,
    Cancelled,
};

// Language rows of the update window's state line.
enum UpdateStateRow : int {
    kRowInternetConnection = 231,        // "Internet connection ..."
    kRowInternetConnectionFailed = 232,  // "Internet connection failed!"
    kRowDataDownload = 233,              // "Data download ..."
    kRowDataDownloadFailed = 234,        // "Data download failed!"
    kRowDataDownloadComplete = 235,      // "Data download is complete."
};

// The state row for an outcome as in the table above; -1 for NotConfigured.
int stateRowOf(Outcome outcome);

// A short English name ("no connection", ...) for logs and the command line.
QString outcomeName(Outcome outcome);

}  // namespace vx::update

Q_DECLARE_METATYPE(vx::update::Outcome)
