// SPDX-License-Identifier: GPL-3.0-or-later
// The passkey dialog's texts and what "Merken" does.
#include "app/passkey_question.h"

#include "link/brick_link.h"
#include "ui/ui.h"

std::optional<std::string> askForPasskey(const std::string& brickAddress,
                                         const std::string& proposedPasskey) {
    ui::PasskeyQuestion question;
    question.title = "Bluetooth-Passkey";
    question.text = "Quarvel koppelt mit dem NXT " + brickAddress +
                    " \xFC"
                    "ber diesen Passkey. Verlangt der NXT einen anderen (ab Werk 1234), hier "
                    "seinen Passkey eingeben.";
    question.passkey = proposedPasskey;
    question.rememberCaption = "Merken";
    question.acceptText = "OK";
    question.cancelText = "Abbrechen";
    const std::optional<ui::PasskeyAnswer> answer = ui::askPasskey(question);
    if (!answer) return std::nullopt;
    if (answer->remember) storeBluetoothPasskey(answer->passkey);
    return answer->passkey;
}

std::optional<std::string> PasskeyAsked::ask(const std::string& brickAddress,
                                             const std::string& proposedPasskey) {
    std::optional<std::string> passkey = askForPasskey(brickAddress, proposedPasskey);
    cancelled = !passkey;
    if (passkey) passkeyTried = *passkey;
    return passkey;
}
