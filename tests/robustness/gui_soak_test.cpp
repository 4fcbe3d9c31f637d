// A seeded random walk through the real windows, offscreen, with scripted dialogs. After every
// step the editor must still stand and agree with a small model of what the step should have
// done: the placement state moved along a row of its table, the view has the size the zoom rules
// give, every exported file is exactly the map of the working picture (or, after a failure, every
// file is as it was), no temporary file is left in the export folder, and the working picture is
// the picture its history started from with the edits that are not undone replayed by the model
// alone.
//
// TIDEMOOR_SOAK_STEPS (default 500) and TIDEMOOR_SOAK_SEED (default 20261215) choose the walk.
#include "HistoryOracle.h"
#include "KeyTestSupport.h"
#include "MapOracle.h"
#include "ReadOnly.h"
#include "WindowTestSupport.h"

#include "model/editing/WaveDirection.h"
#include "model/editing/ZoomStep.h"
#include "model/files/PictureImport.h"
#include "model/map/MapExport.h"
#include "ui/main/MapView.h"
#include "ui/settings/UpDown.h"
#include "ui/shell/Guard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace tidemoor::ui::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An unset or an empty variable gives the fallback. Other text is read as a decimal number up to
// the first character that cannot belong to it, so "12abc" gives 12.
long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    // The null test has to come first, because getenv returns null for an unset variable and the
    // second test reads through the pointer.
    if (text == nullptr || *text == '\0')
        return fallback;
    return std::strtol(text, nullptr, 10);
}

// The zoom rules take and return ViewExtent while the model and the widgets hold QSize; this is
// the bridge from one to the other.
ViewExtent Extent(QSize size) {
    return {size.width(), size.height()};
}

// The whole text is compared, so a reader message with other words counts as a disagreement. Of
// the three accepted messages only the last carries the path, which must be the one just imported.
bool IsReaderFailure(const QString& error, const QString& path) {
    return error == "Stream read error." || error == "Bitmap image is not valid." ||
           error == "Cannot open file " + path + ".";
}

// What the test expects of the editor, kept by the test itself.
struct Model {
    // Set when Add Wave is pressed while enabled, cleared when a wave has been added. A press that
    // meets no picture or no direction leaves it set.
    bool armed = false;
    bool custom = false;
    // True until a press in custom mode gives the first point, and true again once the wave is
    // drawn from it.
    bool awaiting = true;
    // Stays (0, 0) while a first point is awaited; CheckInvariants holds the editor to the same
    // rule.
    Point first{};
    bool wheelHorizontal = false;
    // Changed by zoom steps only. An import gives the view a new size but leaves the level as it
    // is.
    int zoomLevel = 0;
    // Worked out from the previous expected size, not read back from the widget, so a deviation in
    // one zoom step cannot become the new expectation.
    QSize view;
    // 0 x 0 until the first successful import; an export does not clear it.
    QSize imported{0, 0};
    // Turned on by a wave, off by a removal, an import or a successful export; after an undo or
    // redo the history decides.
    bool deleteEnabled = false;
};

// Drives the editor and holds the expectations beside it. The command methods share one pattern:
// note the command, read what the outcome depends on, act on the window, bring model_ and history_
// up to date, and return an empty string or the first disagreement. Step picks the command and
// then runs the checks that hold after any of them.
class Soak {
public:
    // The seed feeds the one engine from which every random choice of the walk is drawn.
    explicit Soak(unsigned seed) : random_(seed) {
        QDir(e_.Path(QString())).mkpath("maps");
        maps_ = e_.Path("maps");
        // The starting size of the view is the one size taken from the widget; later sizes come
        // from the zoom rules and the imported pictures.
        model_.view = e_.form1->Image1->size();

        // Pictures to import: the suite's files, good and bad, a file of length 0, a missing
        // file, a few pictures of our own (one smaller than a zoom step) and the maps the walk
        // exports.
        const std::filesystem::path suite(TIDEMOOR_BMPSUITE_DIR);
        // A suite folder that does not exist is passed over, so the walk also runs without the
        // suite; the summary then shows fewer suite files.
        for (const char* folder : {"g", "q", "b", "x"})
            if (std::filesystem::is_directory(suite / folder))
                for (const auto& f : std::filesystem::directory_iterator(suite / folder))
                    if (f.is_regular_file())
                        imports_.push_back(QString::fromStdString(f.path().string()));
        // Counted here, before the test's own pictures join the list, so that the number covers
        // the suite alone.
        suiteFiles_ = int(imports_.size());
        WriteFile(e_.Path("empty.bmp"), {});
        imports_.push_back(e_.Path("empty.bmp"));
        // Never created, so that importing it brings the "Cannot open file" message.
        imports_.push_back(e_.Path("no-such-file.bmp"));
        // Diagonal bands, four white pixels in every nine, over a colour that changes with x. At x
        // = 5, y = 0 the sum 5 is not below 4, so the pixel is 0x405000 + 0x500 = 0x405500; at x =
        // 3, y = 0 it is white.
        imports_.push_back(e_.WriteBmp("coast.bmp", 120, 80, [](int x, int y) {
            return (x + y) % 9 < 4 ? clWhite : TColor(0x405000 + (x % 200) * 0x100);
        }));
        imports_.push_back(e_.WriteBmp(
            "pond.bmp", 7, 5, [](int x, int) { return x % 2 ? clWhite : TColor(0x803000); }));
        // The colour grows by 37 per column and 101 per row, so neighbouring pixels differ: x = 2,
        // y = 1 gives 74 + 101 = 175, or 0xAF.
        imports_.push_back(e_.WriteBmp("strip.bmp", 300, 12, [](int x, int y) {
            return TColor((x * 37 + y * 101) & 0xFFFFFF);
        }));
        // The same three names Export writes to. Until the walk has exported one, importing it
        // fails as a missing file does, and Import accepts that.
        for (int i = 0; i < 3; ++i)
            imports_.push_back(maps_ + QString("/out-%1.bmp").arg(i));

        // A read-only file among the maps, for the export to fail on.
        locked_ = maps_ + "/locked.bmp";
        // Written before the lock is set, since afterwards the write would be refused. The file is
        // not in the import list; it serves only as an export target.
        WriteFile(locked_, Bytes(777, 0x42));
        // Where the lock has no effect for the current user it is dropped again, and Export then
        // uses the folder's own path in place of the locked file.
        readOnly_.emplace(locked_.toStdString());
        if (!readOnly_->Works())
            readOnly_.reset();
    }

    // Lifts the lock before any member is destroyed, so the file is writable again by the time e_
    // goes, whatever order the members are declared in.
    ~Soak() { readOnly_.reset(); }

    // One random command and the checks after it; an empty result when all agreed.
    std::string Step() {
        // The boxes are emptied for each step, so what a command finds in them later was shown by
        // that command.
        e_.boxes.messages.clear();
        e_.boxes.errors.clear();
        std::string problem;
        // Both ends are included, so there are 110 equally likely values and each branch's share
        // is the gap between its bound and the one before. Presses take 22 of them and imports 13:
        // a pick of 80 is not below 77 but is below 90, so it imports. Moving a bound changes the
        // walk that a given seed produces.
        const int pick = Uniform(0, 109);
        if (pick < 22)
            problem = PressOnView();
        else if (pick < 34)
            problem = AddWave();
        else if (pick < 39)
            problem = ToggleCustom();
        else if (pick < 46)
            problem = ChooseDirection();
        else if (pick < 53)
            problem = ChangeLength();
        else if (pick < 57)
            problem = BlueWater();
        else if (pick < 66)
            problem = Zoom();
        else if (pick < 70)
            problem = DeleteLastWave();
        else if (pick < 77)
            problem = WheelStep();
        else if (pick < 90)
            problem = Import();
        else if (pick < 100)
            problem = Export();
        else if (pick < 105)
            problem = UndoOrRedo(true);
        else
            problem = UndoOrRedo(false);
        // Let the windows paint and settle, as the event loop would between two commands.
        QCoreApplication::processEvents();
        // The general checks run only if the command itself agreed, so the more specific message
        // is the one reported.
        if (problem.empty())
            problem = CheckInvariants();
        return problem;
    }

    const std::string& LastCommand() const { return command_; }
    // One line for the end of the run. It shows how often each kind of command and each rare case
    // really came up, which tells whether a walk was long enough to mean something.
    std::string Summary() const {
        std::ostringstream out;
        for (const auto& [name, count] : counts_)
            out << name << " " << count << ", ";
        out << "waves added " << waves_ << ", first points " << firstPoints_ << ", exports written "
            << written_ << ", exports refused " << refused_ << ", imports read " << read_
            << ", imports refused " << importFailures_ << ", suite files " << suiteFiles_
            << ", distinct files imported " << distinct_.size() << " of " << imports_.size();
        return out.str();
    }

private:
    // Both bounds are included and low must not exceed high. Every call advances the shared
    // engine, so adding, dropping or reordering a call changes the rest of the walk. How the
    // engine's output maps to a number is left to the standard library, so a seed repeats its walk
    // only with the same one.
    int Uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    // The count goes by the name alone; the detail appears only in the command text. Presses at
    // different points thus add up under "press" while the failure report still shows each
    // position.
    void Note(const std::string& name, const std::string& detail = {}) {
        ++counts_[name];
        command_ = name + (detail.empty() ? "" : " " + detail);
    }

    document::MapDocument& Doc() { return *e_.document; }
    // The working picture as it is now, kept by the test.
    std::optional<RasterImage> WorkCopy() {
        // A copy by value, so a later change to the editor's picture does not reach it. Two empty
        // results compare equal, which lets the before and after comparisons work without a
        // picture too.
        const RasterImage* work = Doc().WorkBitmap();
        return work != nullptr ? std::optional<RasterImage>(*work) : std::nullopt;
    }
    TForm1& F1() { return *e_.form1; }
    TForm2& F2() { return *e_.form2; }

    // Asks for exactly these messages, in this order, and no error box at all. Commands for which
    // an error is legitimate check the error boxes themselves.
    std::string ExpectBoxes(const std::vector<QString>& messages) {
        if (e_.boxes.messages != messages)
            return "messages shown: " + Join(e_.boxes.messages) + "; expected: " + Join(messages);
        if (!e_.boxes.errors.empty())
            return "unexpected error box: " + Join(e_.boxes.errors);
        return {};
    }

    // Quotes each text so that empty strings and stray spaces show up in a failure report.
    static std::string Join(const std::vector<QString>& texts) {
        std::string all;
        for (const QString& t : texts) {
            all += '"';
            all += t.toStdString();
            all += "\" ";
        }
        return all.empty() ? "none" : all;
    }

    // Whether a press at view position p names picture pixel p: the view shows its picture at
    // one view pixel per picture pixel.
    bool ViewIsUnscaled() const {
        // A view without a picture counts as scaled. A 120 x 80 picture in a 120 x 80 view is
        // unscaled; the same picture in a 132 x 88 view is not.
        const auto& picture = e_.form1->Image1->Picture();
        return picture && e_.form1->Image1->size() == QSize(picture->Width(), picture->Height());
    }

    // A press and release on the map view. QTest's clicks take the point (0, 0) to mean the
    // widget's centre, so the events are sent as they are.
    void Press(QPoint at, Qt::MouseButton button) {
        QWidget* view = F1().Image1;
        const QPointF local(at);
        const QPointF global(view->mapToGlobal(at));
        // The press names its button both as the cause and as held down; the release below reports
        // no button held, as real input does. sendEvent delivers at once, so the window has
        // handled both events when Press returns.
        QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }

    // Works out the outcome of a press from the model: nothing when not armed, a first point, a
    // refusal, or a wave. The branches are tested in that order, and a first point is therefore
    // taken even when there is no picture.
    std::string PressOnView() {
        const QSize view = F1().Image1->size();
        const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        const Qt::MouseButton button = buttons[Uniform(0, 2)];
        // Mostly inside the view, sometimes just outside it on any side.
        QPoint at(Uniform(0, std::max(0, view.width() - 1)),
                  Uniform(0, std::max(0, view.height() - 1)));
        // One press in six is drawn from a range 30 pixels wider on each side; it may still land
        // inside.
        if (Uniform(0, 5) == 0)
            at = QPoint(Uniform(-30, view.width() + 30), Uniform(-30, view.height() + 30));
        Note("press", std::to_string(at.x()) + "," + std::to_string(at.y()) + " button " +
                          std::to_string(int(button)) + (model_.armed ? " armed" : ""));

        // Direction, scale and picture are read before the press, because the press may change the
        // state they describe.
        const int direction = F2().DirectionIndex();
        const bool unscaled = ViewIsUnscaled();
        const bool hasPicture = Doc().WorkBitmap() != nullptr;
        const std::optional<RasterImage> before = WorkCopy();
        Press(at, button);

        // The middle button turns the wheel axis on every press, armed or not, and then goes
        // through the same wave cases as the other two.
        if (button == Qt::MiddleButton)
            model_.wheelHorizontal = !model_.wheelHorizontal;
        if (model_.armed && !unscaled)
            ++counts_["armed press on a scaled view"];
        std::vector<QString> expected;
        if (!model_.armed) {
            if (WorkCopy() != before)
                return "a press while not armed changed the picture";
        } else if (model_.custom && model_.awaiting) {
            // The first press in custom mode only records a point. The mode stays armed, no
            // message is expected, and the next press draws the wave.
            model_.awaiting = false;
            ++firstPoints_;
            // On an unscaled view the point is the pressed position itself. On a scaled one the
            // editor's value is adopted, so from here on the test checks that the value is kept
            // and used as the wave's start.
            if (unscaled)
                model_.first = Point{at.x(), at.y()};
            else
                model_.first = Doc().Placement().FirstPoint; // scaled by the view's own rule
        } else if (!hasPicture) {
            // Only the message is expected; the model stays armed and keeps a recorded first
            // point, so a later press can still finish the wave.
            ++counts_["armed press without a picture"];
            expected.push_back(kNotValid);
        } else if (direction < 0) {
            // With no direction selected the press paints nothing and shows nothing, and the wave
            // stays armed.
            ++counts_["armed press without a direction"];
            if (WorkCopy() != before)
                return "a press without a direction changed the picture";
        } else {
            // The second custom press triggers the wave, but the wave starts at the recorded
            // point. The point is copied out first because the model goes back to awaiting a new
            // one at once.
            if (model_.custom) {
                const Point start = model_.first;
                model_.awaiting = true;
                model_.first = {};
                if (Doc().Placement().LastWave.start != start)
                    return "the custom wave did not start at the first point";
            } else if (unscaled && Doc().Placement().LastWave.start != Point{at.x(), at.y()}) {
                return "the quick wave did not start at the pressed pixel";
            }
            // One Add Wave gives one wave: the editor must be armed again for the next.
            model_.armed = false;
            model_.deleteEnabled = true;
            // The wave's data come from the editor, but its pixels do not: the history paints the
            // edit itself, and CheckInvariants compares the result with the working picture.
            history_.Apply({testing::HistoryOracle::Edit::Wave, Doc().Placement().LastWave,
                            kWaveDirections[std::size_t(direction)].markerColor});
            ++waves_;
            expected.push_back("Wave added!");
            if (!F1().Image1->Picture() || *F1().Image1->Picture() != *Doc().WorkBitmap())
                return "the view was not refreshed after the wave";
        }
        return ExpectBoxes(expected);
    }

    // The label is chosen before the click, so it tells whether the button was enabled when the
    // command was given.
    std::string AddWave() {
        Note(F2().Button2->isEnabled() ? "add wave" : "add wave (disabled)");
        // A disabled button ignores the click, so the model arms only when it is enabled. Whether
        // it should be enabled is checked separately, against the zoom level.
        if (F2().Button2->isEnabled())
            model_.armed = true;
        QTest::mouseClick(F2().Button2, Qt::LeftButton);
        return ExpectBoxes({});
    }

    std::string ToggleCustom() {
        Note("custom");
        // Only the mode flips. An armed wave and a recorded first point outlast the switch, and
        // CheckInvariants expects the editor to keep them too.
        model_.custom = !model_.custom;
        QTest::mouseClick(F2().CheckBox1, Qt::LeftButton);
        return ExpectBoxes({});
    }

    // The field is emptied and then filled key by key, so the editor sees every intermediate text:
    // "250" arrives as an empty field, "2", "25" and "250".
    static void TypeInto(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // The picker's keys go where a person's go: to the picker with the focus.
    std::string ChooseDirection() {
        QComboBox* picker = F2().ComboBox1;
        // The keys below are not addressed to the picker, so without the focus they would go to
        // another widget.
        if (!GiveFocus(picker))
            return "the picker did not take the focus";
        const int how = Uniform(0, 4);
        // An arrow key needs a selected item to start from. With none selected, a draw of 0 falls
        // through to typing a name.
        if (how == 0 && F2().DirectionIndex() >= 0) {
            Note("direction key");
            PressKey(Uniform(0, 1) ? Qt::Key_Down : Qt::Key_Up);
        } else if (how <= 2) {
            // An item's name or the start of one, in any letter case: a whole name selects its
            // item, a start completes to the first item, in list order, that begins with it
            // ("South" stays South, "Sout" gives South-East).
            const QString name = picker->itemText(Uniform(0, picker->count() - 1));
            // At least one letter is typed, so the search below always finds an item, if only by
            // its start.
            QString typed = name.left(Uniform(1, int(name.size())));
            if (Uniform(0, 1) == 1)
                typed = typed.toLower();
            // The second search runs only when the first found nothing; this gives a whole name
            // priority over an earlier item that merely begins with the text.
            int expected = -1;
            for (int i = 0; i < picker->count() && expected < 0; ++i)
                if (picker->itemText(i).compare(typed, Qt::CaseInsensitive) == 0)
                    expected = i;
            for (int i = 0; i < picker->count() && expected < 0; ++i)
                if (picker->itemText(i).startsWith(typed, Qt::CaseInsensitive))
                    expected = i;
            Note("direction typed", typed.toStdString());
            Retype(typed);
            if (F2().DirectionIndex() != expected)
                return "typing the start of an item's name did not complete it";
        } else if (how == 3) {
            // None of these may select an item, not even "  East", whose leading spaces keep it
            // from matching. For the empty text no error box is demanded below, as the picker may
            // have been empty already and so have seen no edit.
            const char* nothing[] = {"Nowhere", "x", "Up", "", "  East"};
            const char* text = nothing[Uniform(0, 4)];
            Note("direction typed", std::string("\"") + text + "\"");
            Retype(QString::fromLatin1(text));
            if (F2().DirectionIndex() != -1)
                return "a text that names no item selected one";
            // Every edit that leaves no item selected fails to load the preview.
            if (e_.boxes.errors.empty() && *text != '\0')
                return "no error box for a picker text that selects nothing";
        } else {
            // Backspace or Delete, from where the cursor is or from the start: they only take
            // away, whatever is left.
            const QString before = picker->currentText();
            // From the start of the text Backspace has nothing to its left to remove, while Delete
            // takes the first letter.
            const bool fromStart = Uniform(0, 1) == 1;
            const Qt::Key key = Uniform(0, 1) ? Qt::Key_Backspace : Qt::Key_Delete;
            Note("direction taken away",
                 std::string(key == Qt::Key_Backspace ? "backspace" : "delete") +
                     (fromStart ? " from the start" : ""));
            if (fromStart)
                PressKey(Qt::Key_Home);
            PressKey(key);
            const QString after = picker->currentText();
            // Counts the letters both texts share at the front. What follows them in the new text
            // must be the tail of the old one, so that one unbroken piece was removed. Deleting
            // the first letter of "South" leaves "outh": none are shared, and the last four
            // letters of "South" are "outh", so it passes.
            qsizetype kept = 0;
            while (kept < after.size() && kept < before.size() && after[kept] == before[kept])
                ++kept;
            if (after != before && (after.size() >= before.size() ||
                                    before.right(after.size() - kept) != after.mid(kept)))
                return "Backspace or Delete did more than take away";
            // findText gives -1 when no item has exactly this text, the same value the editor uses
            // for no selection, so one comparison covers both cases.
            const int named = picker->findText(after, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (F2().DirectionIndex() != named)
                return "after Backspace or Delete the selection does not follow the text";
            if (after != before && named < 0 && e_.boxes.errors.empty())
                return "no error box for a picker text left naming no item";
        }
        // Several boxes may appear in one step, since each key typed can leave a text that names
        // no item, but every one must carry this message.
        for (const QString& error : e_.boxes.errors)
            if (error != "Resource ID_BMP0 not found.")
                return "picker error: " + error.toStdString();
        if (!e_.boxes.messages.empty())
            return "a message for a picker change";
        return {};
    }

    std::string ChangeLength() {
        UpDown* spinner = F2().UpDown1;
        const int how = Uniform(0, 2);
        if (how == 0) {
            Note("spinner up");
            const int before = spinner->Position();
            QTest::mouseClick(spinner->UpButton(), Qt::LeftButton);
            // At the upper limit the arrow must leave the position where it is.
            if (spinner->Position() != std::min(before + 1, spinner->Maximum()))
                return "the up arrow did not step the length";
        } else if (how == 1) {
            Note("spinner down");
            const int before = spinner->Position();
            QTest::mouseClick(spinner->DownButton(), Qt::LeftButton);
            if (spinner->Position() != std::max(before - 1, spinner->Minimum()))
                return "the down arrow did not step the length";
        } else {
            // Valid lengths, both limits, values just outside them, and texts that are not
            // lengths.
            const char* texts[] = {"250", "1", "500", "0", "501", "abc", "", "-3", "42"};
            const char* text = texts[Uniform(0, 8)];
            Note("length typed", text);
            const int before = spinner->Position();
            TypeInto(F2().Edit1, QString::fromLatin1(text));
            // atoi gives 0 for "abc" and for the empty text, which the lower limit then rejects.
            // Comparing with toInt, which wants the whole text to be a number, also rejects digits
            // followed by something else.
            const int typed = std::atoi(text);
            const bool valid = spinner->Associated() != nullptr && typed >= 1 && typed <= 500 &&
                               QString::fromLatin1(text).toInt() == typed && *text != '\0';
            // Only the finished text counts. "501" passes through 5 and 50 on the way, yet the
            // position expected after it is the one from before the typing.
            if (spinner->Position() != (valid ? typed : before))
                return "the typed length gave position " + std::to_string(spinner->Position());
        }
        // States the limits in numbers, independently of the spinner's own Minimum and Maximum.
        if (spinner->Position() < 1 || spinner->Position() > 500)
            return "length out of range";
        return ExpectBoxes({});
    }

    std::string BlueWater() {
        Note("bwater");
        const bool hasPicture = Doc().WorkBitmap() != nullptr;
        QTest::mouseClick(F2().Button1, Qt::LeftButton);
        if (!hasPicture)
            return ExpectBoxes({kNotValid});
        // Recorded without a wave; the history repeats the pass on its own picture, and the
        // general checks compare the two.
        history_.Apply({testing::HistoryOracle::Edit::BlueWater});
        if (!F1().Image1->Picture() || *F1().Image1->Picture() != *Doc().WorkBitmap())
            return "the view was not refreshed after the blue-water pass";
        return ExpectBoxes({"BWater: Process Completed Successfully!"});
    }

    std::string Zoom() {
        // Each step in multiplies the view by 1.1: the walk leans outwards so that it stays
        // moderate and often comes back to level 0, where Add Wave is enabled again.
        const bool in = model_.zoomLevel < 14 && Uniform(0, 9) < 3;
        if (in) {
            Note("zoom in");
            // An empty result means that the rules refuse the step; the level and the size then
            // both stay, and the click must change nothing.
            if (const std::optional<ViewExtent> grown = ZoomedIn(Extent(model_.view))) {
                ++model_.zoomLevel;
                model_.view = QSize(grown->width, grown->height);
            }
            QTest::mouseClick(F2().Button4, Qt::LeftButton);
        } else {
            Note("zoom out");
            // Zoom-out is enabled only above level 0, which keeps the model's level from going
            // negative.
            if (F2().Button5->isEnabled()) {
                // The level is lowered first because the zoom rules are given the level being
                // arrived at, not the one being left.
                --model_.zoomLevel;
                const ViewExtent shrunk =
                    ZoomedOut(Extent(model_.view), model_.zoomLevel, Extent(model_.imported));
                model_.view = QSize(shrunk.width, shrunk.height);
            }
            // Read before the click, since reaching level 0 disables the button.
            const bool enabled = F2().Button5->isEnabled();
            // Kept only to see whether the click put another picture object in place. It must not
            // be read through afterwards, as the object it pointed to may be gone.
            const RasterImage* before = Doc().WorkBitmap();
            QTest::mouseClick(F2().Button5, Qt::LeftButton);
            // Another picture taken from the view starts a history of its own.
            if (enabled && Doc().WorkBitmap() != before)
                history_.Start(*Doc().WorkBitmap(), Doc().Placement().LastWave,
                               model_.deleteEnabled);
            // The working picture is taken back from the view.
            if (enabled) {
                // A view without a picture stands for an empty raster, so after an enabled
                // zoom-out a working picture must exist in either case.
                const auto& shown = F1().Image1->Picture();
                if (!Doc().WorkBitmap() || (shown ? *shown : RasterImage()) != *Doc().WorkBitmap())
                    return "zoom-out did not take the working picture from the view";
            }
        }
        return ExpectBoxes({});
    }

    std::string DeleteLastWave() {
        Note("delete last wave", model_.deleteEnabled ? "" : "(disabled)");
        // Both facts are taken before the trigger, which can change them. Triggering a disabled
        // action does nothing, so no message is expected then.
        const bool enabled = F1().RemoveAllWaves1->isEnabled();
        const bool hasPicture = Doc().WorkBitmap() != nullptr;
        F1().RemoveAllWaves1->trigger();
        if (!enabled)
            return ExpectBoxes({});
        // A removal uses up the command until another wave is added. Without a picture nothing is
        // removed, so it stays enabled and only the message appears.
        model_.deleteEnabled = !hasPicture && model_.deleteEnabled;
        if (!hasPicture)
            return ExpectBoxes({kNotValid});
        history_.Apply({testing::HistoryOracle::Edit::Erase, history_.LastWave()});
        if (!F1().Image1->Picture() || *F1().Image1->Picture() != *Doc().WorkBitmap())
            return "the view was not refreshed after the removal";
        return ExpectBoxes({});
    }

    std::string WheelStep() {
        // Both directions, in whole wheel notches of 120 units and in half ones. The general
        // checks then see to it that only scroll positions have moved.
        const int deltas[] = {120, -120, 240, -240, 60, -60, -360};
        const int delta = deltas[Uniform(0, 6)];
        Note("wheel", std::to_string(delta));
        e_.Wheel(delta);
        return ExpectBoxes({});
    }

    std::string Import() {
        // Files are dealt from a shuffled deck, so every one of them comes up in turn.
        if (deck_.empty()) {
            // A used-up deck is refilled with the full list and shuffled, so no file comes up
            // twice within one round.
            deck_ = imports_;
            std::shuffle(deck_.begin(), deck_.end(), random_);
        }
        const QString path = deck_.back();
        deck_.pop_back();
        distinct_.insert(path);
        Note("import", path.toStdString());
        // Taken before the import so that a refused file can be shown to leave the view alone.
        const QSize viewBefore = F1().Image1->size();
        e_.Import(path);
        if (!e_.boxes.errors.empty()) {
            // A refusal must show exactly one box with a reader's message. The model and the
            // history are left as they were, so the general checks then require the old picture,
            // its edits and the menu states to be untouched.
            ++importFailures_;
            if (e_.boxes.errors.size() != 1 || !IsReaderFailure(e_.boxes.errors[0], path))
                return "import error: " + Join(e_.boxes.errors);
            if (F1().Image1->size() != viewBefore)
                return "a failed import changed the view's size";
            return {};
        }
        ++read_;
        if (!Doc().WorkBitmap())
            return "no working picture after an import";
        // The view takes the picture's own size while the zoom level stays. An import at level 3
        // therefore leaves level 3 with an unscaled view, and later zoom-outs are worked out from
        // the imported size.
        model_.view = QSize(Doc().WorkBitmap()->Width(), Doc().WorkBitmap()->Height());
        model_.imported = model_.view;
        model_.deleteEnabled = false;
        // Edits of the former picture can no longer be undone, but the last wave is carried over.
        history_.Start(*Doc().WorkBitmap(), Doc().Placement().LastWave, false);
        // The file is read a second time, past the windows, so that the comparison does not rest
        // on the editor's copy.
        RasterImage fromFile;
        ImportWaterImage(QFile::encodeName(path).toStdString(), fromFile);
        if (*Doc().WorkBitmap() != fromFile)
            return "the working picture is not the file's picture";
        if (!F1().Image1->Picture() || *F1().Image1->Picture() != *Doc().WorkBitmap())
            return "the view does not show the imported picture";
        return ExpectBoxes({});
    }

    // Names with contents, so one comparison of two results shows a file that was added, lost or
    // altered. A subfolder stands as an entry without bytes.
    std::map<std::string, Bytes> MapsFolder() const {
        std::map<std::string, Bytes> files;
        for (const auto& f : std::filesystem::directory_iterator(maps_.toStdString()))
            files[f.path().filename().string()] =
                f.is_regular_file() ? ReadFile(QString::fromStdString(f.path().string())) : Bytes();
        return files;
    }

    std::string Export() {
        // Good paths (new or replacing an earlier map), a missing folder, the read-only file, a
        // folder of that name, or a cancel.
        const int kind = Uniform(0, 9);
        // Left empty, it stands for a cancelled dialog.
        std::optional<QString> path;
        bool mustFail = false;
        if (kind <= 4) {
            path = maps_ + QString("/out-%1.bmp").arg(Uniform(0, 2));
        } else if (kind == 5) {
            path = maps_ + "/missing/out.bmp";
            mustFail = true;
        } else if (kind == 6 && readOnly_) {
            path = locked_;
            mustFail = true;
        } else if (kind <= 7) {
            path = maps_;
            mustFail = true;
        }
        Note("export", path ? path->toStdString() : "(cancel)");

        // Copied before the export, since a successful one leaves no working picture to compare
        // with.
        const std::optional<RasterImage> work = WorkCopy();
        const auto before = MapsFolder();
        e_.Export(path);

        // With no picture the refusal is the same whatever path was drawn.
        if (!work)
            return ExpectBoxes({kNotValid});
        if (!path) {
            if (WorkCopy() != work)
                return "a cancelled export changed the working picture";
            return ExpectBoxes({});
        }
        // The expected conversion is made on a copy by the test's own routine. It serves both
        // outcomes: a failed export keeps the converted picture, and a successful one writes it.
        RasterImage converted = *work;
        converted = testing::MapPaletteCopy(converted);
        if (mustFail) {
            ++refused_;
            if (e_.boxes.errors !=
                std::vector<QString>{ErrorBoxText("Cannot create file " + path->toStdString())})
                return "export error: " + Join(e_.boxes.errors);
            // Covers the old files' contents as well as names, so a half-written or left-over file
            // shows here.
            if (MapsFolder() != before)
                return "a failed export changed the export folder";
            if (!Doc().WorkBitmap() || *Doc().WorkBitmap() != converted)
                return "a failed export did not keep the converted working picture";
            // The converted picture becomes a new starting point, so edits made before the export
            // can no longer be undone. Delete Last Wave keeps its state.
            history_.Start(converted, Doc().Placement().LastWave, model_.deleteEnabled);
            return {};
        }
        ++written_;
        if (Doc().WorkBitmap())
            return "the working picture outlived its export";
        // The picture is gone, so there is nothing to erase or undo. The history starts without a
        // picture but keeps the last wave; the view's expected size does not change.
        model_.deleteEnabled = false;
        history_.Start(std::nullopt, Doc().Placement().LastWave, false);
        if (ReadFile(*path) != testing::MapFileBytes(converted))
            return "the exported file is not the map of the working picture";
        return ExpectBoxes({});
    }

    // Edit -> Undo or Redo, from the menu or by keyboard in the main window.
    std::string UndoOrRedo(bool undo) {
        const bool byKey = Uniform(0, 1) == 1;
        Note(std::string(undo ? "undo" : "redo") + (byKey ? " by key" : ""));
        // The history moves first and tells whether there was an edit to move over. If not, the
        // editor must do nothing either, and the Delete state is left alone, as it may not come
        // from an edit of this history.
        const bool moved = undo ? history_.Undo() : history_.Redo();
        if (moved)
            model_.deleteEnabled = history_.CanErase();
        QAction* action = undo ? F1().Undo1 : F1().Redo1;
        if (byKey) {
            // A keyboard shortcut is handled only in the active window, and earlier commands may
            // have left the focus in the other one.
            F1().activateWindow();
            F1().setFocus();
            QTest::keyClick(&F1(), Qt::Key_Z,
                            undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            action->trigger();
        }
        return ExpectBoxes({});
    }

    // What must hold after any command. It only reads, and returns the first disagreement it
    // finds.
    std::string CheckInvariants() {
        const PlacementState& s = Doc().Placement();
        if (s.AddWaveArmed != model_.armed || s.CustomMode != model_.custom ||
            s.AwaitingFirstPoint != model_.awaiting || s.FirstPoint != model_.first)
            return "placement state " + std::to_string(s.AddWaveArmed) +
                   std::to_string(s.CustomMode) + std::to_string(s.AwaitingFirstPoint) +
                   " first (" + std::to_string(s.FirstPoint.x) + "," +
                   std::to_string(s.FirstPoint.y) + ") is not the table's";
        if (s.AwaitingFirstPoint && s.FirstPoint != Point{})
            return "a first point is kept while none is pending";
        if (F2().CheckBox1->isChecked() != s.CustomMode)
            return "Custom's check mark and the mode disagree";
        if (F1().WheelHorizontal != model_.wheelHorizontal)
            return "the wheel axis is wrong";
        // The number kept by the document and the text shown to the user are checked separately,
        // so a label that was not refreshed is noticed.
        if (Doc().ZoomLevel() != model_.zoomLevel ||
            F2().Label11->text() != QString::number(model_.zoomLevel))
            return "zoom level " + std::to_string(Doc().ZoomLevel()) + " shown as " +
                   F2().Label11->text().toStdString();
        if (F1().Image1->size() != model_.view)
            return "view " + std::to_string(F1().Image1->width()) + "x" +
                   std::to_string(F1().Image1->height()) + ", the zoom rules give " +
                   std::to_string(model_.view.width()) + "x" + std::to_string(model_.view.height());
        // The imported size must outlast zooming and exporting, because each zoom-out is worked
        // out from it.
        if (Doc().ImportedWidth() != model_.imported.width() ||
            Doc().ImportedHeight() != model_.imported.height())
            return "the imported size was lost";
        // The two buttons exclude each other: at level 0 waves can be added and zoom-out is off;
        // above it the reverse holds.
        if (F2().Button5->isEnabled() != (model_.zoomLevel > 0) ||
            F2().Button2->isEnabled() != (model_.zoomLevel <= 0))
            return "zoom buttons or Add Wave in the wrong enabled state";
        if (F1().RemoveAllWaves1->isEnabled() != model_.deleteEnabled)
            return "Delete Last Wave in the wrong enabled state";
        // Skipped while the history has no picture, as after a successful export. Otherwise the
        // replay is compared pixel for pixel, so an error in any earlier edit or undo shows up
        // here.
        if (const std::optional<RasterImage> expected = history_.Picture()) {
            if (!Doc().WorkBitmap() || *Doc().WorkBitmap() != *expected)
                return "the working picture is not its history's replay (" +
                       std::to_string(history_.Applied()) + " edits applied)";
        }
        if (F1().Undo1->isEnabled() != history_.CanUndo() ||
            F1().Redo1->isEnabled() != history_.CanRedo())
            return "Undo or Redo in the wrong enabled state";
        if (Doc().Placement().LastWave != history_.LastWave())
            return "the last wave is not the history's";
        for (QScrollBar* bar :
             {F1().ClientArea->horizontalScrollBar(), F1().ClientArea->verticalScrollBar()})
            if (bar->value() < bar->minimum() || bar->value() > bar->maximum())
                return "a scroll position outside its range";
        // Looks at names only, as Export compares the contents. A temporary file left behind by an
        // export would be found here.
        for (const auto& [name, bytes] : MapsFolder()) {
            const bool known = name == "locked.bmp" || name == "out-0.bmp" || name == "out-1.bmp" ||
                               name == "out-2.bmp";
            if (!known)
                return "a stray file in the export folder: " + name;
        }
        if (e_.files.unexpected != 0)
            return "a dialog opened that the walk did not answer";
        return {};
    }

    // Declared first, so it is built before and destroyed after the members that refer to its
    // files.
    Editor e_;
    std::mt19937 random_;
    Model model_;
    testing::HistoryOracle history_;
    QString maps_;
    QString locked_;
    // Empty when a file cannot be made read-only for this user.
    std::optional<testing::ReadOnly> readOnly_;
    std::vector<QString> imports_;
    std::vector<QString> deck_;
    // Compared with the size of imports_ in the summary, to show how much of the list a walk has
    // reached.
    std::set<QString> distinct_;
    int suiteFiles_ = 0;
    std::map<std::string, int> counts_;
    std::string command_;
    int written_ = 0, refused_ = 0, read_ = 0, importFailures_ = 0, waves_ = 0, firstPoints_ = 0;
};

TEST(GuiSoak, RandomCommandsKeepTheEditorConsistent) {
    const long steps = EnvNumber("TIDEMOOR_SOAK_STEPS", 500);
    const auto seed = static_cast<unsigned>(EnvNumber("TIDEMOOR_SOAK_SEED", 20261215));
    Soak soak(seed);
    std::deque<std::string> recent;
    for (long step = 1; step <= steps; ++step) {
        const std::string problem = soak.Step();
        // Recorded before the result is examined, so the last line of the list is the command that
        // failed.
        recent.push_back(soak.LastCommand());
        // Twelve commands are kept as the lead-up to a failure, however long the walk was.
        if (recent.size() > 12)
            recent.pop_front();
        if (!problem.empty()) {
            std::string history;
            for (const std::string& c : recent)
                history += "\n  " + c;
            // FAIL leaves the test at once, so the summary below is printed only for a completed
            // walk. To repeat a failure, set the reported seed and a step count of at least the
            // reported step.
            FAIL() << "seed " << seed << ", step " << step << ": " << problem
                   << "\nlast commands:" << history;
        }
    }
    std::cout << "soak: seed " << seed << ", " << steps << " steps: " << soak.Summary() << "\n";
}

} // namespace
} // namespace tidemoor::ui::test
