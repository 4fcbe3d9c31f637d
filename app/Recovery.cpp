/*
 * Offers back the work in journals that dead editors left, then gives the document the journal it
 * will write to. StartRecovery finds the journals, asks one question about the whole list, acts on
 * the answer and attaches a single writer, either adopted from the restored journal or newly
 * created. The list owns each journal's lock, so it has to live until the answer has been carried
 * out.
 */
#include "app/Recovery.h"

#include "model/core/Exceptions.h"
#include "model/journal/DiedJournals.h"
#include "model/journal/JournalWriter.h"
#include "model/journal/RecoveryFolder.h"
#include "ui/shell/Guard.h"

#include <QDateTime>
#include <QObject>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tidemoor::app {
namespace {

QString Listing(const std::vector<DiedJournal>& journals) {
    QString text = QStringLiteral("The editor ended without being closed. Work it had not "
                                  "exported can be restored:\n");
    for (const DiedJournal& journal : journals) {
        const QString name = journal.name.empty() ? QStringLiteral("(no picture name)")
                                                  : QString::fromStdString(journal.name);
        text += QStringLiteral("\n%1, last edit %2, %3 edit(s)")
                    .arg(name, QDateTime::fromSecsSinceEpoch(journal.lastEdit)
                                   .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                    .arg(journal.steps);
        if (!journal.problem.empty())
            text += QStringLiteral(" (%1 more could not be read: %2)")
                        .arg(journal.unreadSteps)
                        .arg(QString::fromStdString(journal.problem));
    }
    return text;
}

void RecoveryOff(ui::MessageBoxes& boxes, const QString& reason) {
    boxes.ShowErrorBox(ui::ErrorBoxText("Recovery is off: " + reason.toStdString()));
}

} // namespace

bool RecoveryWanted() {
    const char* value = std::getenv("TIDEMOOR_RECOVERY");
    // Only the exact text "off" counts: an unset variable, an empty value or "OFF" leaves recovery
    // on.
    return value == nullptr || std::strcmp(value, "off") != 0;
}

bool StartRecovery(ui::EditorWindows& windows, ui::MessageBoxes& boxes) {
    if (!RecoveryWanted())
        return false;
    // Connected before a journal is attached, so that no failure signalled from then on is missed.
    // The lambda holds a reference to boxes, which must therefore outlive the document.
    document::MapDocument& document = windows.Document;
    // The box once per session: the journal stops at its first failure.
    QObject::connect(&document, &document::MapDocument::journalFailed, &document,
                     [&boxes](const QString& message) { RecoveryOff(boxes, message); });
    const std::string folder = RecoveryFolder();
    std::vector<DiedJournal> died = FindDiedJournals(folder, std::time(nullptr));
    // Newest first: the question lists them in this order, and Restore takes the front one.
    std::sort(died.begin(), died.end(),
              [](const DiedJournal& a, const DiedJournal& b) { return a.lastEdit > b.lastEdit; });
    bool restored = false;
    std::unique_ptr<JournalWriter> adopted;
    if (!died.empty()) {
        const ui::RecoveryAnswer answer = boxes.AskRecovery(Listing(died));
        if (answer == ui::RecoveryAnswer::Discard)
            for (DiedJournal& journal : died)
                RemoveDiedJournal(journal);
        if (answer == ui::RecoveryAnswer::Restore) {
            DiedJournal& newest = died.front();
            // Reads through the handle in the lock, so this has to come before the lock is moved
            // into the writer.
            const document::MapDocument::RestoreReport report =
                document.Restore(ReadJournal(newest.lock.Get(), true, document.History().Budget()));
            restored = true;
            // Only a completely restored journal is carried on. If adopting it throws, adopted
            // stays null and a new journal is created further down, while the restored edits
            // remain in the document.
            if (report.complete) {
                try {
                    adopted = JournalWriter::Adopt(newest.path, std::move(newest.lock),
                                                   newest.wholeBytes);
                } catch (const Exception&) {
                    RemoveDiedJournal(newest);
                }
            } else {
                RemoveDiedJournal(newest);
            }
            if (report.unreadSteps > 0 || !report.problem.empty())
                boxes.ShowMessage(QStringLiteral("%1 edit(s) could not be restored: %2")
                                      .arg(report.unreadSteps)
                                      .arg(QString::fromStdString(report.problem)));
        }
        // Later: the others stay for the next start; their locks go with this list.
    }
    if (adopted) {
        // Returning here keeps the code below from creating a second journal in place of the
        // adopted one.
        document.SetJournal(std::move(adopted), false);
        return restored;
    }
    try {
        document.SetJournal(JournalWriter::Create(folder));
    } catch (const Exception& e) {
        RecoveryOff(boxes, QString::fromStdString(e.Message()));
    }
    // Stays true even when no new journal could be created, because it tells the caller about the
    // restored work, not about journaling.
    return restored;
}

} // namespace tidemoor::app
