// SPDX-License-Identifier: GPL-3.0-or-later
// The causes of a failed connection in the user's words. COM n is /dev/rfcomm(n-1) on Linux.
#include "app/connection_failure_texts.h"

namespace {

// Turns the cause of a failed connection into the German line for its box. For denied access and a
// brick not found, the selector picks the advice for USB, Bluetooth or a COM port; the other
// causes read the same for each way. COM numbers count from 1 and rfcomm devices from 0, so COM5
// gives /dev/rfcomm4.
std::string rfcommDevice(PortSelector comPort) { return "/dev/rfcomm" + std::to_string(comPort - 1); }

}  // namespace

std::string connectFailureLine(ConnectFailure failure, PortSelector selector,
                               const std::string& passkeyTried) {
    // A selector other than 0 and -1 is taken as a COM number, without a range check.
    const bool usb = selector == 0;
    const bool bluetooth = selector == -1;
    switch (failure) {
        // With an empty line, reportConnectResult shows its first sentence alone.
        case ConnectFailure::None:
        case ConnectFailure::Other:
            return {};
        case ConnectFailure::AccessDenied:
            if (usb) {
                return "Keine Zugriffsrechte auf den NXT am USB: die udev-Regel 70-quarvel-nxt.rules "
                       "installieren und den Benutzer in die Gruppe plugdev aufnehmen, dann neu anmelden "
                       "und den NXT neu einstecken.";
            }
            if (bluetooth) {
                return "Keine Zugriffsrechte auf Bluetooth: den Benutzer in die Gruppe bluetooth aufnehmen "
                       "und neu anmelden.";
            }
            return "Keine Zugriffsrechte auf " + rfcommDevice(selector) +
                   ": den Benutzer in die Gruppe dialout aufnehmen und neu anmelden.";
        case ConnectFailure::SocketOfAnotherUser:
            return "Keine Zugriffsrechte auf den simulierten NXT: sein nxt-sim l\xE4uft unter einem anderen "
                   "Benutzer. nxt-sim als dieser Benutzer starten, dann erneut verbinden.";
        case ConnectFailure::Busy:
            return "Der NXT ist belegt: ein anderes Programm h\xE4lt ihn. Dort die Verbindung trennen "
                   "oder das Programm beenden, dann erneut verbinden.";
        case ConnectFailure::FirmwareUpdateMode:
            // connectionAttempt puts this line in the box that offers the firmware write;
            // chooseBrickAction passes it to the ordinary report.
            return "Der NXT ist im Firmware-Update-Modus (USB 03eb:6124, er tickt nur): es l\xE4uft keine "
                   "NXT-Firmware, die antworten k\xF6nnte.";
        case ConnectFailure::NoBrickFound:
            if (usb) {
                // The literal is split after \xFC because a hex escape takes in every hex digit
                // that follows, and the f and e of "fen" would count as such. Keep the split
                // wherever a letter from a to f comes next.
                return "Kein NXT am USB gefunden: den NXT einschalten und das Kabel pr\xFC"
                       "fen.";
            }
            if (bluetooth) {
                return "Kein NXT \xFC"
                       "ber Bluetooth gefunden: am NXT Bluetooth einschalten und ihn sichtbar "
                       "machen; l\xE4uft BlueZ und ist der Adapter an?";
            }
            // The device and the bind number are both one below the COM number: for COM5 the text
            // names /dev/rfcomm4, "rfcomm bind 4" and COM5.
            return rfcommDevice(selector) + " fehlt: den NXT mit \"sudo rfcomm bind " +
                   std::to_string(selector - 1) + " <Bluetooth-Adresse>\" als COM" +
                   std::to_string(selector) + " einbinden.";
        case ConnectFailure::BluetoothUnavailable:
            return "Bluetooth ist nicht bereit: BlueZ l\xE4uft nicht (\"sudo systemctl start bluetooth\") "
                   "oder kein Adapter ist eingeschaltet.";
        case ConnectFailure::NoBluetoothAdapter:
            return "Kein Bluetooth-Adapter gefunden: einen Adapter einstecken oder im BIOS einschalten.";
        case ConnectFailure::BluetoothAdapterOff:
            return "Der Bluetooth-Adapter ist ausgeschaltet: ihn mit \"bluetoothctl power on\" einschalten "
                   "(ist er gesperrt, vorher \"rfkill unblock bluetooth\").";
        case ConnectFailure::PasskeyRefused:
            // The passkey tried may be one the user typed, so it goes before the one
            // bluetoothPasskey() returns now.
            return "Der NXT hat den Passkey " + (passkeyTried.empty() ? bluetoothPasskey() : passkeyTried) +
                   " abgelehnt: am NXT denselben Passkey eingeben, oder \"NXT w\xE4hlen \x85\" nehmen und "
                   "dort "
                   "den Passkey des NXT (ab Werk 1234) eingeben und \"Merken\" ankreuzen; er steht dann in "
                   "~/.config/quarvel/bluetooth-passkey.";
        case ConnectFailure::PairingNotConfirmed:
            return "Niemand hat die Kopplung am NXT best\xE4tigt: den Passkey am NXT mit der orangen Taste "
                   "best\xE4tigen und erneut verbinden.";
        case ConnectFailure::Unreachable:
            return "Der NXT ist \xFC"
                   "ber Bluetooth nicht erreichbar: ist er eingeschaltet und in Reichweite?";
        case ConnectFailure::NoAnswer:
            return "Der NXT antwortet nicht: ihn aus- und wieder einschalten und erneut verbinden.";
    }
    // Reached only by a value that no case handles; it then reads like Other. The switch has no
    // default, so a compiler that warns about unhandled enumerators can point out a cause added
    // without a text.
    return {};
}
