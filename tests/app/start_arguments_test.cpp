// The editor's command line: the picture to open, --version and --help, and what is passed over.
#include "WindowTestSupport.h"

#include "app/StartArguments.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tidemoor::app {
namespace {

// Table test of ParseStartArguments: each row gives the arguments and the action, file and notes
// they must yield. The first name is the file and a later one only adds a note. After "--" nothing
// is read as an option, so {"--", "--help"} is Edit with a file called "--help", and a lone "-" is
// a file name too. A file already named stays set when --version follows it.
TEST(StartArguments, TheFirstPictureIsOpenedAndTheRestPassedOverWithANote) {
    using Action = StartArguments::Action;
    struct Case {
        QStringList args;
        Action action;
        std::optional<QString> file;
        QStringList notes;
    };
    const Case cases[] = {
        {{}, Action::Edit, std::nullopt, {}},
        {{"coast.bmp"}, Action::Edit, "coast.bmp", {}},
        {{"coast.bmp", "river.png"},
         Action::Edit,
         "coast.bmp",
         {"tidemoor: river.png ignored: one picture at a time"}},
        {{"-x", "coast.bmp"}, Action::Edit, "coast.bmp", {"tidemoor: unknown option -x ignored"}},
        {{"--", "-odd name.bmp"}, Action::Edit, "-odd name.bmp", {}},
        {{"-"}, Action::Edit, "-", {}},
        {{"coast.bmp", "--version"}, Action::Version, "coast.bmp", {}},
        {{"--help", "--version"}, Action::Help, std::nullopt, {}},
        {{"-h"}, Action::Help, std::nullopt, {}},
        {{"--", "--help"}, Action::Edit, "--help", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const StartArguments start = ParseStartArguments(c.args);
        EXPECT_EQ(start.action, c.action);
        EXPECT_EQ(start.file, c.file);
        EXPECT_EQ(start.notes, c.notes);
    }
}

// The picture comes in once the event loop runs, as Water Image -> Import brings it.
TEST(StartArguments, APictureGivenAtStartIsImportedOrShowsTheErrorBox) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes; // empty: no file at all
        bool shown;
        // Left unset in a row that shows no picture, this means the "Cannot open file" message,
        // which has to be built in the loop because it holds the path.
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"a picture", ui::test::Bmp24(7, 5, ui::test::WhiteLand), true, std::nullopt},
        {"not a picture",
         {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         QString("Bitmap image is not valid.")},
        {"a missing file", {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor for each row, so a picture shown or an error box recorded by one row
        // cannot satisfy the next.
        ui::test::Editor editor;
        const QString path = editor.Path("given.bmp");
        // Writing empty bytes would leave a file of length zero, which is a different case from a
        // path where nothing exists.
        if (!c.bytes.empty())
            ui::test::WriteFile(path, c.bytes);
        ImportAtStart(*editor.form1, path);
        EXPECT_EQ(editor.document->ShownPicture(), nullptr) << "not before the event loop runs";
        // The import only waits in the event queue until here; the null check above must come
        // before this call and the result checks after it.
        QCoreApplication::processEvents();
        EXPECT_EQ(editor.document->ShownPicture() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_EQ(editor.document->ShownPicture()->Width(), 7);
            EXPECT_TRUE(editor.boxes.errors.empty());
        } else {
            // An assertion rather than an expectation, since errors[0] below would read past the
            // end of an empty list.
            ASSERT_EQ(editor.boxes.errors.size(), 1u);
            EXPECT_EQ(editor.boxes.errors[0], c.error.value_or("Cannot open file " + path + "."));
        }
        EXPECT_EQ(editor.files.unexpected, 0) << "no dialog opens";
    }
}

TEST(StartArguments, VersionAndHelpPrintAndEndWithStatusZero) {
    // std::pair deduces both literals as const char*, so the two pairs share one type although
    // their strings differ in length.
    for (const auto& [arg, begins] :
         {std::pair{"--version", "tidemoor 0."}, std::pair{"--help", "usage: tidemoor [FILE]\n"}}) {
        SCOPED_TRACE(arg);
        QProcess editor;
        editor.start(QStringLiteral(TIDEMOOR_EDITOR), {QString(arg)});
        // False on a failed start or after ten seconds; the test stops there, as the exit status
        // and code would mean nothing.
        ASSERT_TRUE(editor.waitForFinished(10000));
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(editor.exitCode(), 0);
        // Only the beginning is compared, so what follows "0." in the version may change.
        EXPECT_TRUE(editor.readAllStandardOutput().startsWith(begins));
    }
}

// Without a display the editor cannot show its windows, yet it says why and ends with status 0;
// --version and --help, when they come before "--", are answered before a display is looked for.
TEST(StartArguments, WithoutADisplayTheAnswersComeAndTheEditorEndsWithStatusZero) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QString noDisplay = QStringLiteral("tidemoor: cannot open a display\n");
    struct Case {
        const char* name;
        QStringList args;
        std::optional<QString> display; // unset when none
        QByteArray stdoutBegins;
        QString stderrText;
    };
    const Case cases[] = {
        {"--version", {"--version"}, std::nullopt, "tidemoor 0.", {}},
        {"--help", {"--help"}, std::nullopt, "usage: tidemoor [FILE]\n", {}},
        {"-h after a picture", {"coast.bmp", "-h"}, std::nullopt, "usage: tidemoor [FILE]\n", {}},
        {"--version after Qt's own option",
         {"-reverse", "--version"},
         std::nullopt,
         "tidemoor 0.",
         {}},
        {"nothing", {}, std::nullopt, "", noDisplay},
        {"a picture", {"coast.bmp"}, std::nullopt, "", noDisplay},
        {"--version after --", {"--", "--version"}, std::nullopt, "", noDisplay},
        {"a display nobody serves", {}, QStringLiteral(":64999"), "", noDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child starts from the tester's own environment, where any of these could supply a
        // display or choose another Qt platform.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // Set after the removal above, which would otherwise drop it again.
        if (c.display)
            env.insert(QStringLiteral("DISPLAY"), *c.display);
        env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        QProcess editor;
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(TIDEMOOR_EDITOR), c.args);
        ASSERT_TRUE(editor.waitForFinished(10000));
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(editor.exitCode(), 0);
        const QByteArray out = editor.readAllStandardOutput();
        EXPECT_TRUE(out.startsWith(c.stdoutBegins)) << out.toStdString();
        // Every output starts with an empty prefix, so the check above proves nothing for these
        // rows; they need the output itself to be empty.
        if (c.stdoutBegins.isEmpty()) {
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        }
        // Compared whole, so rows with no text demand silence: "-reverse" must not bring an
        // unknown option note.
        EXPECT_EQ(QString::fromLocal8Bit(editor.readAllStandardError()), c.stderrText);
    }
}

} // namespace
} // namespace tidemoor::app
