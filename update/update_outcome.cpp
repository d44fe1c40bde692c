/*
 * Translates an Outcome into the window's state row and into a short name for logs; both are plain
 * lookups without state.
 */
#include "update/update_outcome.h"

namespace vx::update {

int stateRowOf(Outcome outcome) {
    // There is no default case, so compilers that check enum switches can warn when a new Outcome
    // is not handled here.
    switch (outcome) {
    case Outcome::Succeeded: return kRowDataDownloadComplete;
    case Outcome::NotConfigured: return -1;
    case Outcome::AddressRefused:
    case Outcome::NoConnection:
    case Outcome::ManifestRefused: return kRowInternetConnectionFailed;
    case Outcome::TransferFailed:
    case Outcome::Cancelled: return kRowDataDownloadFailed;
    }
    // Reached only by a value outside the enumeration; it gives "no row", as NotConfigured does.
    return -1;
}

QString outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Succeeded: return QStringLiteral("succeeded");
    case Outcome::NotConfigured: return QStringLiteral("no update server set");
    case Outcome::AddressRefused: return QStringLiteral("address refused");
    case Outcome::NoConnection: return QStringLiteral("no connection");
    case Outcome::ManifestRefused: return QStringLiteral("manifest refused");
    case Outcome::TransferFailed: return QStringLiteral("transfer failed");
    case Outcome::Cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

}  // namespace vx::update
