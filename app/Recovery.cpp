#include "app/Recovery.h"

#include "model/core/Exceptions.h"
#include "model/core/ThreadStart.h"
#include "model/journal/DiedJournals.h"
#include "model/journal/JournalWriter.h"
#include "model/journal/RecoveryFolder.h"
#include "ui/shell/Guard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace tidemoor::app {
namespace {

QString Listing(const std::vector<DiedJournal>& journals, bool canRestore) {
    QString text =
        canRestore
            ? QCoreApplication::translate("Recovery",
                                          "The editor ended without being closed. Work it had "
                                          "not exported can be restored:\n")
            : QCoreApplication::translate("Recovery",
                                          "The editor ended without being closed. The work it "
                                          "had not exported cannot be restored:\n");
    for (const DiedJournal& journal : journals) {
        const QString name = journal.name.empty()
                                 ? QCoreApplication::translate("Recovery", "(no picture name)")
                                 : QString::fromStdString(journal.name);
        const QString when = QDateTime::fromSecsSinceEpoch(journal.lastEdit)
                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!journal.sound)
            text += QCoreApplication::translate("Recovery",
                                                "\n%1, last edit %2, cannot be restored: %3")
                        .arg(name, when, QString::fromStdString(journal.problem));
        else
            text += QCoreApplication::translate("Recovery", "\n%1, last edit %2, %3 edit(s)")
                        .arg(name, when)
                        .arg(journal.steps);
        if (journal.sound && !journal.problem.empty())
            text += QCoreApplication::translate("Recovery", " (%1 more could not be read: %2)")
                        .arg(journal.unreadSteps)
                        .arg(QString::fromStdString(journal.problem));
    }
    return text;
}

void RecoveryOff(ui::MessageBoxes& boxes, const QString& reason) {
    boxes.ShowErrorBox(ui::ErrorBoxText(
        QCoreApplication::translate("Recovery", "Recovery is off: %1").arg(reason).toStdString()));
}

// Restore: the newest journal whose base is sound comes back, and when it came back whole this
// editor journals on in it (adopted). Returns whether anything was restored.
bool RestoreNewest(DiedJournal& newest, document::MapDocument& document, ui::MessageBoxes& boxes,
                   std::unique_ptr<JournalWriter>& adopted) {
    JournalContents contents = ReadJournal(newest.lock.Get(), true, document.History().Budget());
    if (!contents.hasBase) {
        // Its picture passed its check when counted but cannot be read now (no memory for it):
        // nothing is restored, and the journal stays for the next start.
        boxes.ShowMessage(
            QCoreApplication::translate("Recovery", "The work could not be restored: %1")
                .arg(QString::fromStdString(contents.problem)));
        return false;
    }
    const document::MapDocument::RestoreReport report = document.Restore(std::move(contents));
    if (report.complete) {
        try {
            adopted = JournalWriter::Adopt(newest);
        } catch (const Exception&) {
            RemoveDiedJournal(newest);
        }
    } else {
        RemoveDiedJournal(newest);
    }
    if (report.unreadSteps > 0 || !report.problem.empty())
        boxes.ShowMessage(
            QCoreApplication::translate("Recovery", "%1 edit(s) could not be restored: %2")
                .arg(report.unreadSteps)
                .arg(QString::fromStdString(report.problem)));
    return true;
}

// The died journals, found and checked by a thread of their own; what it found is handed to the
// GUI thread. It stops the search (within one read) and waits for the thread as it goes.
class JournalSearch final : public QObject {
public:
    using Found = std::function<void(std::vector<DiedJournal>)>;
    JournalSearch(QObject* parent, int folder, std::string path, Found found)
        : QObject(parent), found_(std::move(found)) {
        auto search = [this, folder, path = std::move(path)](const std::stop_token& stop) {
            auto died = std::make_shared<std::vector<DiedJournal>>(
                FindDiedJournals(folder, path, std::time(nullptr), stop));
            if (!stop.stop_requested())
                QMetaObject::invokeMethod(
                    this, [this, died] { Deliver(std::move(*died)); }, Qt::QueuedConnection);
        };
        thread_ = StartThread([search, stop = stop_.get_token()] { search(stop); });
        // No thread to give: the search is made here.
        if (!thread_.joinable())
            search({});
    }
    ~JournalSearch() override {
        stop_.request_stop();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void Deliver(std::vector<DiedJournal> died) {
        if (thread_.joinable())
            thread_.join();
        deleteLater();
        found_(std::move(died));
    }

    Found found_;
    std::stop_source stop_;
    std::thread thread_;
};

// The question about what the search found, and the journal the editor goes on with.
bool AskAndJournal(std::vector<DiedJournal>& died, Descriptor opened, const std::string& folder,
                   document::MapDocument& document, ui::MessageBoxes& boxes) {
    std::sort(died.begin(), died.end(),
              [](const DiedJournal& a, const DiedJournal& b) { return a.lastEdit > b.lastEdit; });
    const auto newest = std::find_if(died.begin(), died.end(),
                                     [](const DiedJournal& journal) { return journal.sound; });
    bool restored = false;
    std::unique_ptr<JournalWriter> adopted;
    if (!died.empty()) {
        const bool canRestore = newest != died.end();
        const ui::RecoveryAnswer answer = boxes.AskRecovery(Listing(died, canRestore), canRestore);
        if (answer == ui::RecoveryAnswer::Discard)
            for (DiedJournal& journal : died)
                RemoveDiedJournal(journal);
        if (answer == ui::RecoveryAnswer::Restore && canRestore)
            restored = RestoreNewest(*newest, document, boxes, adopted);
        // Later: the others stay for the next start; their locks go with this list.
    }
    if (adopted) {
        document.SetJournal(std::move(adopted), false);
        return restored;
    }
    try {
        document.SetJournal(JournalWriter::Create(std::move(opened), folder));
    } catch (const Exception& e) {
        RecoveryOff(boxes, QString::fromStdString(e.Message()));
    }
    return restored;
}

} // namespace

bool RecoveryWanted() {
    const char* value = std::getenv("TIDEMOOR_RECOVERY");
    // Only the exact text "off" counts: an unset variable, an empty value or "OFF" leaves recovery
    // on.
    return value == nullptr || std::strcmp(value, "off") != 0;
}

void StartRecovery(ui::EditorWindows& windows, ui::MessageBoxes& boxes,
                   std::function<void(bool restored)> done) {
    if (!RecoveryWanted())
        return done(false);
    document::MapDocument& document = windows.Document;
    // The box once per session: the journal stops at its first failure. It comes once the edit
    // that met the failure is whole: a box's loop inside an edit would run with the picture's
    // lock held.
    QObject::connect(
        &document, &document::MapDocument::journalFailed, &document,
        [&boxes](const QString& message) { RecoveryOff(boxes, message); }, Qt::QueuedConnection);
    const std::string folder = RecoveryFolder();
    // A folder that is not one to use is left as it is: nothing in it is read, moved or removed.
    auto opened = std::make_shared<Descriptor>();
    try {
        *opened = OpenRecoveryFolder(folder);
    } catch (const Exception& e) {
        RecoveryOff(boxes, QString::fromStdString(e.Message()));
        return done(false);
    }
    new JournalSearch(
        &document, opened->Get(), folder,
        [&document, &boxes, opened, folder, done = std::move(done)](std::vector<DiedJournal> died) {
            bool restored = false;
            ui::RunGuarded(boxes, [&] {
                restored = AskAndJournal(died, std::move(*opened), folder, document, boxes);
            });
            done(restored);
        });
}

} // namespace tidemoor::app
