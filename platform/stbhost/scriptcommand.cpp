/*
 * Parses one line of a script or of standard input into a ScriptCommand, which PluginHost then
 * queues on a ScriptRunner. parse() cuts off the first word and compares it with the names it
 * knows; the branch that matches checks the arguments and sets kind only once they pass, or writes
 * a message and returns false. A line that no branch takes goes to HostConsole::execute(), whose
 * answer decides whether it is a Box command.
 */
#include "scriptcommand.h"

#include "hostconsole.h"
#include "keynames.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// Compiled once: a script runs through here line by line.
const QRegularExpression& blanks()
{
    static const QRegularExpression expression(QStringLiteral("\\s+"));
    return expression;
}

const QRegularExpression& blank()
{
    static const QRegularExpression expression(QStringLiteral("\\s"));
    return expression;
}

// Takes 0 and up; a negative, overflowing or non-numeric word is refused, though *out is written
// even then.
bool milliseconds(const QString& word, int* out)
{
    bool ok = false;
    *out = word.toInt(&ok);
    return ok && *out >= 0;
}

} // namespace

// The command is reset first, so where has to be filled in after the call. After false, keys, url
// or number may hold leftovers while kind is still Empty.
bool ScriptCommand::parse(const QString& line, ScriptCommand* command, QString* error)
{
    *command = ScriptCommand();
    const QString trimmed = line.trimmed();
    // kind stays Empty and the line counts as parsed; readScript() keeps such lines in its list as
    // well.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return true;
    const QString name = trimmed.section(blanks(), 0, 0);
    // rest keeps its inner blanks for JavaScript and file names, while words loses them.
    const QString rest = trimmed.mid(name.size()).trimmed();
    const QStringList words = rest.split(blanks(), Qt::SkipEmptyParts);

    if (name == QLatin1String("key")) {
        if (words.isEmpty()) {
            *error = QStringLiteral("usage: key NAME|CODE ... (help keys lists the names)");
            return false;
        }
        for (const QString& word : words) {
            const int key = KeyNames::key(word);
            if (!key) {
                *error = QStringLiteral("unknown key \"%1\"; help keys lists the names").arg(word);
                return false;
            }
            command->keys << key;
        }
        command->kind = Key;
        return true;
    }
    if (name == QLatin1String("eval")) {
        if (rest.isEmpty()) {
            *error = QStringLiteral("usage: eval JS");
            return false;
        }
        command->kind = Eval;
        command->text = rest;
        return true;
    }
    if (name == QLatin1String("wait")) {
        // The last blank parts the timeout from the JavaScript, which may hold blanks itself:
        // "document.title == 'Home' 5000" gives the expression and 5000. A lone "5000" has no
        // blank and is refused.
        const int split = rest.lastIndexOf(blank());
        if (split < 0 || !milliseconds(rest.mid(split + 1), &command->number)) {
            *error =
                QStringLiteral("usage: wait JS TIMEOUT_MS (the timeout last, in milliseconds), not \"%1\"").arg(rest);
            return false;
        }
        command->kind = Wait;
        command->text = rest.left(split).trimmed();
        return true;
    }
    if (name == QLatin1String("screenshot")) {
        if (rest.isEmpty()) {
            *error = QStringLiteral("usage: screenshot FILE");
            return false;
        }
        command->kind = Screenshot;
        command->text = rest;
        return true;
    }
    if (name == QLatin1String("reload")) {
        if (!rest.isEmpty()) {
            *error = QStringLiteral("usage: reload");
            return false;
        }
        command->kind = Reload;
        return true;
    }
    if (name == QLatin1String("load")) {
        // A relative name becomes a file URL under the current directory, not the script's.
        command->url = QUrl::fromUserInput(rest, QDir::currentPath(), QUrl::AssumeLocalFile);
        if (rest.isEmpty() || words.size() != 1 || !command->url.isValid()) {
            *error = rest.isEmpty() ? QStringLiteral("usage: load URL") : QStringLiteral("not a URL: \"%1\"").arg(rest);
            return false;
        }
        command->kind = Load;
        return true;
    }
    if (name == QLatin1String("sleep")) {
        if (words.size() != 1 || !milliseconds(words[0], &command->number)) {
            *error = QStringLiteral("usage: sleep MS (milliseconds), not \"%1\"").arg(rest);
            return false;
        }
        command->kind = Sleep;
        return true;
    }
    if (name == QLatin1String("quit")) {
        // A bare quit leaves number at 0. With two or more words ok stays false, so "quit 1 2" is
        // refused.
        bool ok = words.isEmpty();
        if (words.size() == 1)
            command->number = words[0].toInt(&ok);
        if (!ok || command->number < 0 || command->number > 255) {
            *error = QStringLiteral("usage: quit [STATUS] (0 to 255), not \"%1\"").arg(rest);
            return false;
        }
        command->kind = Quit;
        return true;
    }
    if (name == QLatin1String("help") && rest == QLatin1String("keys")) {
        command->kind = HelpKeys;
        return true;
    }
    bool ok = false;
    // Reached only by lines no branch above took, so a command added there hides one of the same
    // name in HostConsole. Plain "help" comes here too.
    const QStringList refusal = HostConsole::execute(trimmed, &ok, true);
    if (!ok) {
        *error = refusal.join(QLatin1Char(' '));
        return false;
    }
    command->kind = Box;
    command->text = trimmed;
    return true;
}
