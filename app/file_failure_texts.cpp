// SPDX-License-Identifier: GPL-3.0-or-later
// The causes of a failed Download, Upload or Delete as the window tells them. A brick's own status
// is given as the byte it sent, which is how its documentation names them.
#include "app/file_failure_texts.h"

#include <cstdio>

// Maps the cause left in a FailureReason to one sentence of advice, which reportOutcome puts under
// its failure text. None gives an empty string, and reportOutcome then shows the failure text
// alone. The named causes have fixed wording; only BrickRefused and Other build theirs from a
// number carried in the reason.
std::string fileFailureLine(const FailureReason& reason) {
    switch (reason.cause) {
        case FailureCause::None:
            return {};
        case FailureCause::NameTooLong:
            // The literal is cut after \xF6 because a hex escape takes every hex digit that
            // follows: the "c" of "chstens" would otherwise be read as part of the character code.
            return "Der Name ist zu lang: der NXT nimmt h\xF6"
                   "chstens 19 Zeichen. Die Datei k\xFCrzer benennen.";
        case FailureCause::NameNotHeld:
            return "Der Name enth\xE4lt ein Zeichen, das der NXT nicht speichern kann. Die Datei umbenennen.";
        case FailureCause::NoRoom:
            return "Auf dem NXT ist nicht genug Platz. Dateien auf dem NXT l\xF6schen und es noch einmal "
                   "versuchen.";
        case FailureCause::NoUnbrokenRoom:  // the old file was written back
            return "Auf dem NXT ist kein zusammenh\xE4ngender Platz f\xFCr ein Programm. Andere Dateien "
                   "l\xF6schen oder defragmentieren; die alte Datei ist noch da.";
        case FailureCause::FileBusy:
            return "Die Datei ist auf dem NXT in Gebrauch. Das laufende Programm beenden und es noch einmal "
                   "versuchen.";
        case FailureCause::NoSuchFile:
            return "Die Datei ist nicht (mehr) auf dem NXT. Mit \"Aktualisieren\" die Liste neu laden.";
        case FailureCause::NoBrick:
            return "Kein NXT verbunden. Im Men\xFC \"Verbindung\" einen NXT verbinden.";
        case FailureCause::LinkLost:
            return "Die Verbindung zum NXT ist abgebrochen. Kabel, Bluetooth und Batterie pr\xFC"
                   "fen und neu verbinden.";
        case FailureCause::PcFileUnreadable:
            return "Die Datei auf dem PC kann nicht gelesen werden.";
        case FailureCause::PcFileUnwritable:
            return "Die Datei kann auf dem PC nicht geschrieben werden. Einen Ordner w\xE4hlen, in den "
                   "geschrieben werden darf.";
        // Two hex digits are padded with a zero, so a status byte of 5 reads "0x05". That is four
        // characters and the terminator, which fit the eight bytes.
        case FailureCause::BrickRefused: {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", reason.brickStatusByte());
            return std::string("Der NXT hat abgelehnt (Fehler ") + code + ").";
        }
        // Leaves the switch for the shared ending, which gives the plain status in decimal, sign
        // included.
        case FailureCause::Other:
            break;
    }
    return "Unerwarteter Fehler " + std::to_string(reason.status) + ".";
}
