/*
 * Sorts the command line into an action, at most one picture and notes on what was passed over,
 * and can queue that picture's import on the event loop. Parsing prints nothing and opens no file:
 * the caller writes out the notes and texts and decides whether to import.
 */
#include "app/StartArguments.h"

#include "ui/main/Unit1.h"

#include <QTimer>

namespace tidemoor::app {

StartArguments ParseStartArguments(const QStringList& args) {
    StartArguments start;
    bool options = true;
    for (const QString& arg : args) {
        if (options && arg == QLatin1String("--")) {
            options = false;
        } else if (options && arg == QLatin1String("--version")) {
            // The action changes only from Edit, so the first of the two wins: "--help --version"
            // gives Help.
            if (start.action == StartArguments::Action::Edit)
                start.action = StartArguments::Action::Version;
        } else if (options && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
            if (start.action == StartArguments::Action::Edit)
                start.action = StartArguments::Action::Help;
        } else if (options && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            start.notes << QStringLiteral("tidemoor: unknown option %1 ignored").arg(arg);
        } else if (start.file) {
            start.notes << QStringLiteral("tidemoor: %1 ignored: one picture at a time").arg(arg);
        } else {
            // A lone "-" ends up here as a file name, and so does "-a.bmp" once "--" has been
            // seen.
            start.file = arg;
        }
    }
    return start;
}

QString VersionText() {
    return QStringLiteral("tidemoor %1\n").arg(QStringLiteral(TIDEMOOR_VERSION));
}

QString HelpText() {
    return QStringLiteral(
        "usage: tidemoor [FILE]\n"
        "       tidemoor --version | --help\n"
        "\n"
        "Opens the water map editor. With FILE (a BMP or PNG picture), imports it as\n"
        "Water Image -> Import would once the windows are up; a file that cannot be read\n"
        "shows the error box and leaves the editor empty. Any other option, and a second\n"
        "file, is ignored with a note on stderr. The exit status is 0.\n");
}

void ImportAtStart(ui::TForm1& form, const QString& file) {
    // The timer fires after this function has returned, so file is captured by copy. With form as
    // the context object, destroying it first cancels the call.
    QTimer::singleShot(0, &form, [&form, file] { form.OpenFile(file); });
}

} // namespace tidemoor::app
