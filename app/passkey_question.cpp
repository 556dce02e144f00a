// SPDX-License-Identifier: GPL-3.0-or-later
// The passkey dialog's texts and what "Merken" does.
#include "app/passkey_question.h"

#include "link/brick_link.h"
#include "link/code_page.h"
#include "ui/ui.h"

// Fills one question, shows it and passes on the accepted passkey exactly as the dialog returned
// it, with no check of length or characters here.
std::optional<std::string> askForPasskey(const std::string& brickAddress,
                                         const std::string& proposedPasskey) {
    ui::PasskeyQuestion question;
    question.title = "Bluetooth-Passkey";
    // The literal is split after \xFC because b and e are hex digits too: written together, the
    // escape would run on into "be".
    question.text = "Quarvel koppelt mit dem NXT " + brickAddress +
                    " \xFC"
                    "ber diesen Passkey. Verlangt der NXT einen anderen (ab Werk 1234), hier "
                    "seinen Passkey eingeben.";
    // The passkey is still offered: another one would not be the one the user chose.
    if (bluetoothPasskeyFileReadableByOthers()) {
        // The dialog's texts are Windows-1252, so the UTF-8 path is converted before it is joined
        // to them.
        const std::string file = codepage::windows1252FromUtf8OrQuestionMarks(bluetoothPasskeyFilePath());
        question.text += "\nAchtung: die Passkey-Datei " + file +
                         " k\xF6nnen auch andere Benutzer lesen. Sie mit \"chmod 600 " + file +
                         "\" sch\xFCtzen, oder \"Merken\" ankreuzen: das schreibt sie neu, nur f\xFCr "
                         "diesen Benutzer lesbar.";
    }
    question.passkey = proposedPasskey;
    question.rememberCaption = "Merken";
    question.acceptText = "OK";
    question.cancelText = "Abbrechen";
    const std::optional<ui::PasskeyAnswer> answer = ui::askPasskey(question);
    if (!answer) return std::nullopt;
    // Reached only after an accepted answer, and before any pairing with it, so a remembered
    // passkey stays stored even if that pairing fails.
    if (answer->remember) storeBluetoothPasskey(answer->passkey);
    return answer->passkey;
}

std::optional<std::string> PasskeyAsked::ask(const std::string& brickAddress,
                                             const std::string& proposedPasskey) {
    std::optional<std::string> passkey = askForPasskey(brickAddress, proposedPasskey);
    // Set on every call, so a later answer clears an earlier cancel; passkeyTried keeps its old
    // value on a cancel.
    cancelled = !passkey;
    if (passkey) passkeyTried = *passkey;
    return passkey;
}
