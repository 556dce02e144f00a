// SPDX-License-Identifier: GPL-3.0-or-later
// The msg subcommand: a text to a running program's inbox, or the oldest answer it left for the
// PC. Texts cross as the brick's code page, one byte a character, at most 58 of them.
#include "brick_text.h"
#include "cli_commands.h"
#include "link/link_messages.h"
#include "link/link_programs.h"

namespace {

// Passes texts to and from the mailboxes of a running program. Both verbs check their operands on
// the PC before they call the brick, and they share two helpers: mailboxOperand reports a bad
// number itself and leaves the exit status for the caller to return, and failMailbox words a
// result that is not 0. Text is converted to the brick's code page on the way out and back to
// UTF-8 on the way in.
std::optional<int> mailboxOperand(CliContext& context, const std::string& text, ExitStatus* status) {
    const std::optional<int> mailbox = parseWholeNumber(text, 1, 10);
    if (!mailbox) *status = fail(context, ExitStatus::Usage, "msg: BOX is a mailbox 1..10");
    return mailbox;
}

// For results other than 0 only; a 0 would be worded as a refusal. Negative values are link
// errors, positive ones a status the brick answered with.
ExitStatus failMailbox(CliContext& context, BrickHandle brick, int32_t result, const std::string& doing) {
    if (result < 0) return failLink(context, brick, result, doing);
    if (result == kNoActiveProgram)
        return fail(context, ExitStatus::Refused,
                    doing + ": no program runs on the brick (start one: quarvel-cli run)");
    return fail(context, ExitStatus::Refused,
                doing + ": the brick refused it (status " + std::to_string(result) + ")");
}

}  // namespace

ExitStatus messageCommand(CliContext& context, BrickHandle brick) {
    const std::vector<std::string>& operands = context.options.operands;
    ExitStatus status = ExitStatus::Ok;
    if (operands[0] == "send" && operands.size() == 3) {
        const std::optional<int> mailbox = mailboxOperand(context, operands[1], &status);
        if (!mailbox) return status;
        const std::optional<std::string> text = brickTextFromUtf8(operands[2]);
        if (!text)
            return fail(context, ExitStatus::Refused,
                        "msg send: the brick cannot hold the text (Windows-1252)");
        // Measured after the conversion because the limit counts the brick's bytes: 58 times "ü"
        // is 116 bytes in UTF-8 but 58 in Windows-1252, and fits.
        if (text->size() > kMessageMaxBytes || text->find('\0') != std::string::npos)
            return fail(context, ExitStatus::Usage, "msg send: a message has at most 58 characters");
        verbose(context, "MESSAGE WRITE mailbox " + std::to_string(*mailbox));
        const int32_t result = sendMessage(brick, *mailbox, *text);
        return result == 0 ? ExitStatus::Ok : failMailbox(context, brick, result, "msg send");
    }
    if (operands[0] == "read" && operands.size() == 2) {
        const std::optional<int> mailbox = mailboxOperand(context, operands[1], &status);
        if (!mailbox) return status;
        verbose(context, "MESSAGE READ mailbox " + std::to_string(*mailbox));
        const ReceivedMessage message = readMessage(brick, *mailbox);
        // Tested before the general check, so a script can tell an empty mailbox from a refusal by
        // the exit status.
        if (message.status == kMailboxEmpty)
            return fail(context, ExitStatus::NoSuchFile,
                        "msg read: no message in mailbox " + std::to_string(*mailbox));
        if (message.status != 0) return failMailbox(context, brick, message.status, "msg read");
        const std::string text = utf8FromBrickText(message.text);
        if (context.options.json)
            context.out << "{\"mailbox\": " << *mailbox << ", \"text\": " << jsonString(text) << "}\n";
        else
            context.out << terminalText(text) << '\n';
        return ExitStatus::Ok;
    }
    // Reached by an unknown verb and by a wrong number of operands, such as "send 1" without a
    // text.
    return fail(context, ExitStatus::Usage, "msg: send BOX TEXT, or read BOX");
}
