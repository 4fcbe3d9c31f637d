#include "app/QtDialogs.h"
#include "app/Recovery.h"
#include "app/StartArguments.h"
#include "app/Translations.h"
#include "model/core/Exceptions.h"
#include "resources/Resources.h"
#include "ui/EditorWindows.h"
#include "ui/shell/Guard.h"
#include "ui/view/DisplayImage.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {

QIcon ApplicationIcon() {
    try {
        tidemoor::RasterImage icon;
        tidemoor::LoadResourcePicture("MAINICON", icon);
        return QIcon(QPixmap::fromImage(tidemoor::ui::ToDisplayImage(icon)));
    } catch (const tidemoor::Exception&) {
        // The icon only decorates the captions; the editor works without it.
        return {};
    }
}

} // namespace

int main(int argc, char* argv[]) {
    std::signal(SIGXFSZ, SIG_IGN); // a file size limit fails the write instead of ending us
    // --version and --help need no display; everything else waits for the application object.
    if (tidemoor::app::AnswerWithoutDisplay(argc, argv))
        return 0;
    tidemoor::app::DisplayOpening opening;
    QApplication application(argc, argv);
    opening.Done();
    const tidemoor::app::Translations translations(
        QLocale::system(), tidemoor::app::InstalledTranslationsFolder(),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Qt has taken its own options (-platform, -style, ...) out of the arguments by now.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const tidemoor::app::StartArguments start = tidemoor::app::ParseStartArguments(args);
    for (const QString& note : start.notes)
        QTextStream(stderr) << note << "\n";
    QGuiApplication::setDesktopFileName(QStringLiteral("tidemoor"));
    QApplication::setWindowIcon(ApplicationIcon());

    tidemoor::app::QtMessageBoxes boxes;
    tidemoor::app::QtFileDialogs files;
    const tidemoor::ui::Shell shell{boxes, files};
    return tidemoor::ui::RunStartup(boxes, [&] {
        tidemoor::ui::EditorWindows windows(shell);
        windows.Show();
        // The recovery question comes from inside the event loop, once the windows are up; a
        // picture named on the command line follows it unless a journal was restored.
        QTimer::singleShot(0, &windows.Form1, [&] {
            // Inside the event loop no exception may pass: a failure shows the error box and
            // the editor goes on, empty.
            auto done = [&](bool restored) {
                if (start.file && !restored)
                    tidemoor::app::ImportAtStart(windows.Form1, *start.file);
            };
            bool started = false;
            tidemoor::ui::RunGuarded(boxes, [&] {
                tidemoor::app::StartRecovery(windows, boxes, done);
                started = true;
            });
            if (!started)
                done(false);
        });
        QApplication::exec();
    });
}
