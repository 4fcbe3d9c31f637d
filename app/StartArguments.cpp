/*
 * Turns the command line into a start request and bridges the moment when Qt opens the display.
 * The same parser serves twice: on the raw arguments, so that a version or help request is
 * answered without an application object, and again once Qt has removed its own options. Between
 * the two, a message handler queues Qt's output in variables shared by the whole file, so only one
 * DisplayOpening may be active at a time.
 */
#include "app/StartArguments.h"

#include "ui/main/Unit1.h"

#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace tidemoor::app {
namespace {

// A message Qt gave while the display was being opened, with the parts of its context that the
// message handlers print.
struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};

// Qt can log from several threads, so held is touched only under this lock.
std::mutex heldLock;
std::vector<HeldMessage> held;
QtMessageHandler qtHandler = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt's own lines (which plugin failed, which exist) speak of its insides, not to the user.
        std::fputs("tidemoor: cannot open a display\n", stderr);
        // _Exit runs no destructors or exit handlers and need not flush streams, hence the flush
        // first.
        std::fflush(stderr);
        std::_Exit(0);
    }
    // The context's pointers are only good during this call, so the strings are copied; null
    // becomes empty.
    auto text8 = [](const char* s) { return std::string(s != nullptr ? s : ""); };
    const std::lock_guard lock(heldLock);
    held.push_back({type, text8(context.file), text8(context.function), text8(context.category),
                    context.line, text});
}

} // namespace

StartArguments ParseStartArguments(const QStringList& args) {
    StartArguments start;
    bool options = true;
    for (const QString& arg : args) {
        if (options && arg == QLatin1String("--")) {
            options = false;
        } else if (options && arg == QLatin1String("--version")) {
            // The first of the two requests wins: "--help --version" gives Help.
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
            start.file = arg;
        }
    }
    return start;
}

bool AnswerWithoutDisplay(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The same reading as after Qt has taken its options: they pass here as unknown options,
    // which change nothing.
    const StartArguments start = ParseStartArguments(args);
    // With "-platform offscreen --version", "offscreen" lands in file, yet the action is still
    // Version. The file and notes of this reading are dropped.
    if (start.action == StartArguments::Action::Edit)
        return false;
    QTextStream(stdout) << (start.action == StartArguments::Action::Version ? VersionText()
                                                                            : HelpText());
    return true;
}

DisplayOpening::DisplayOpening() {
    qtHandler = qInstallMessageHandler(HoldMessage);
}

DisplayOpening::~DisplayOpening() {
    Done();
}

void DisplayOpening::Done() {
    // A null qtHandler means nothing is being held, so the destructor does nothing after an
    // explicit Done().
    if (qtHandler == nullptr)
        return;
    // The earlier handler goes back first, so messages arriving during the replay reach it
    // directly.
    qInstallMessageHandler(qtHandler);
    std::vector<HeldMessage> out;
    {
        const std::lock_guard lock(heldLock);
        // Swapping keeps the lock short: the handler runs without it.
        out.swap(held);
    }
    for (const HeldMessage& m : out) {
        // The context stores bare pointers into m, which outlives the call; empty parts turn back
        // into null.
        const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                         m.function.empty() ? nullptr : m.function.c_str(),
                                         m.category.empty() ? nullptr : m.category.c_str());
        qtHandler(m.type, context, m.text);
    }
    qtHandler = nullptr;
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
    // The file name is copied because the timer fires after this returns; destroying the form
    // first cancels the import.
    QTimer::singleShot(0, &form, [&form, file] { form.OpenFile(file); });
}

} // namespace tidemoor::app
