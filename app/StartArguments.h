#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tidemoor::ui {
class TForm1;
}

namespace tidemoor::app {

// What the command line asks of the editor.
struct StartArguments {
    enum class Action { Edit, Version, Help };
    Action action = Action::Edit;
    // The picture to import once the windows are up.
    std::optional<QString> file;
    // One line each for stderr: the arguments that were passed over.
    QStringList notes;
};

// args: the program's arguments after Qt took its own, the program's name left out. The first
// argument that is not an option is the picture; "--" ends the options. --version and --help
// win over everything else; any other option, and a second picture, are passed over with a note.
StartArguments ParseStartArguments(const QStringList& args);

QString VersionText();
QString HelpText();

// Before the application object exists, which needs a display: --version and --help (or -h),
// when they come before any "--", are printed to stdout here. True when one was; the program
// then ends.
bool AnswerWithoutDisplay(int argc, char* argv[]);

// Made just before the application object, done once it stands: meanwhile Qt's messages are
// held back, and the fatal one Qt gives when it can open no display ends the program with
// "tidemoor: cannot open a display" on stderr and status 0, as every other end has. Done()
// lets the held messages out as Qt would have written them.
class DisplayOpening {
public:
    DisplayOpening();
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;
    void Done();
};

// Imports file as the event loop's first event, as Water Image -> Import does with a chosen file:
// the same messages, and on failure the error box with the editor left as it was.
void ImportAtStart(ui::TForm1& form, const QString& file);

} // namespace tidemoor::app
