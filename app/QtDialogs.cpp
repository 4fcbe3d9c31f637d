#include "app/QtDialogs.h"

#include "model/files/PictureImport.h"
#include "ui/view/DisplayImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTreeView>
#include <QVBoxLayout>

namespace tidemoor::app {
namespace {

constexpr int kPreviewSide = 160;

// The filter entries' descriptions as a translation gives them. Listed for lupdate, which cannot
// read them out of the filters.
[[maybe_unused]] const char* const kFilterDescriptions[] = {
    QT_TRANSLATE_NOOP("QtFileDialogs", "All (*.bmp;*.ico;*.emf;*.wmf)"),
    QT_TRANSLATE_NOOP("QtFileDialogs", "Bitmaps (*.bmp)"),
    QT_TRANSLATE_NOOP("QtFileDialogs", "Icons (*.ico)"),
    QT_TRANSLATE_NOOP("QtFileDialogs", "Enhanced Metafiles (*.emf)"),
    QT_TRANSLATE_NOOP("QtFileDialogs", "Metafiles (*.wmf)"),
    QT_TRANSLATE_NOOP("QtFileDialogs", "PNG (*.png)"),
    QT_TRANSLATE_NOOP("QtFileDialogs", "PNG map (*.png)"),
};

QString FilterDescription(const QString& description) {
    return QCoreApplication::translate("QtFileDialogs", description.toUtf8().constData());
}

// The preview pane of the open dialog: a thumbnail of the selected picture, read with the editor's
// own reader at a cost bounded by the pane, and its size. Anything the reader rejects shows
// nothing.
class PicturePreview : public QWidget {
public:
    explicit PicturePreview(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        picture_ = new QLabel(this);
        picture_->setFixedSize(kPreviewSide, kPreviewSide);
        picture_->setAlignment(Qt::AlignCenter);
        picture_->setFrameShape(QFrame::StyledPanel);
        size_ = new QLabel(this);
        size_->setAlignment(Qt::AlignCenter);
        layout->addWidget(picture_);
        layout->addWidget(size_);
        layout->addStretch();
    }

    void Show(const QString& path) {
        picture_->clear();
        size_->clear();
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return;
        try {
            const tidemoor::PicturePreview preview =
                PreviewPictureFile(QFile::encodeName(path).toStdString(), kPreviewSide);
            size_->setText(QCoreApplication::translate("QtFileDialogs", "(%1 x %2)")
                               .arg(preview.width)
                               .arg(preview.height));
            const QImage image = ui::ToDisplayImage(preview.thumbnail);
            if (!image.isNull())
                picture_->setPixmap(QPixmap::fromImage(image));
        } catch (const std::exception&) {
            // Not a picture the editor reads: the pane stays empty.
        }
    }

private:
    QLabel* picture_;
    QLabel* size_;
};

// The information message stands in the middle of the screen, not over the active window. Its
// size is final only once it is shown.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->geometry().center() - rect().center());
    }
};

QSize& LastDialogSize() {
    static QSize size(900, 560);
    return size;
}

// extraEntry follows the designed entries, which stay first and unchanged.
std::unique_ptr<QFileDialog> MakePictureDialog(const QString& extraEntry) {
    auto dialog = std::make_unique<QFileDialog>();
    // Qt's own dialog, so the preview pane can be added and behaves the same on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = QtNameFilters(kPictureFilter + QLatin1Char('|') + extraEntry);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.front());
    dialog->setSizeGripEnabled(true);
    // Large enough for the size column and the places beside the list, and as large as the
    // user last made a picture dialog while the program runs.
    dialog->resize(RememberedDialogSize());
    // Size, type and date shown whole rather than cut to the column's first width.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    return dialog;
}

// The preview pane beside the file list, following the selected file.
void AddPreviewPane(QFileDialog& dialog) {
    auto* preview = new PicturePreview(&dialog);
    preview->setObjectName(QStringLiteral("PicturePreview"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { preview->Show(path); });
}

std::optional<QString> RunDialog(QFileDialog& dialog) {
    const int result = dialog.exec();
    RememberDialogSize(dialog);
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace

QSize RememberedDialogSize() {
    return LastDialogSize();
}

void RememberDialogSize(const QFileDialog& dialog) {
    LastDialogSize() = dialog.size();
}

void FitTitle(QMessageBox& box) {
    // The box is made as narrow as its text; the caption then cuts the title. Room for the
    // title and the title bar's buttons keeps it whole.
    const int needed = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

MapFormat SaveFormatOf(const QString& selectedFilter) {
    // The dialog reports the entry as shown (HideNameFilterDetails) or in Qt's full form.
    const QString shown = FilterDescription(kSavePngMapFilter.section(QLatin1Char('|'), 0, 0));
    return selectedFilter == shown || QtNameFilters(kSavePngMapFilter).contains(selectedFilter)
               ? MapFormat::Png
               : MapFormat::Bmp;
}

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        out << QStringLiteral("%1 (%2)").arg(FilterDescription(parts[i]),
                                             patterns.join(QLatin1Char(' ')));
    }
    return out;
}

std::unique_ptr<QFileDialog> MakeOpenPictureDialog() {
    auto dialog = MakePictureDialog(kOpenPngFilter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    AddPreviewPane(*dialog);
    return dialog;
}

std::unique_ptr<QFileDialog> MakeSavePictureDialog() {
    auto dialog = MakePictureDialog(kSavePngMapFilter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The name is used exactly as typed, and an existing file is replaced without asking.
    dialog->setDefaultSuffix(QString());
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    AddPreviewPane(*dialog);
    return dialog;
}

void QtMessageBoxes::ShowMessage(const QString& text) {
    ScreenCentredBox box(QMessageBox::NoIcon, ui::kApplicationTitle, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    FitTitle(box);
    box.exec();
}

void QtMessageBoxes::ShowErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, ui::kApplicationTitle, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    FitTitle(box);
    box.exec();
}

ui::RecoveryAnswer QtMessageBoxes::AskRecovery(const QString& text, bool canRestore) {
    ScreenCentredBox box(QMessageBox::Question, ui::kApplicationTitle, text, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton* restore =
        canRestore ? box.addButton(QCoreApplication::translate("QtMessageBoxes", "Restore"),
                                   QMessageBox::AcceptRole)
                   : nullptr;
    QPushButton* discard = box.addButton(QCoreApplication::translate("QtMessageBoxes", "Discard"),
                                         QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QCoreApplication::translate("QtMessageBoxes", "Later"),
                                       QMessageBox::RejectRole);
    box.setDefaultButton(restore != nullptr ? restore : later);
    box.setEscapeButton(later);
    FitTitle(box);
    box.exec();
    if (box.clickedButton() == restore)
        return ui::RecoveryAnswer::Restore;
    return box.clickedButton() == discard ? ui::RecoveryAnswer::Discard : ui::RecoveryAnswer::Later;
}

void QtMessageBoxes::ShowAbout(const QString& caption, const QString& text) {
    // As QMessageBox::about shows it: the program's icon beside the text.
    ScreenCentredBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(QGuiApplication::windowIcon().pixmap(64));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    FitTitle(box);
    box.exec();
}

std::optional<QString> QtFileDialogs::OpenPicturePath() {
    return RunDialog(*MakeOpenPictureDialog());
}

std::optional<ui::SaveChoice> QtFileDialogs::SaveMapPath() {
    const auto dialog = MakeSavePictureDialog();
    const std::optional<QString> path = RunDialog(*dialog);
    if (!path)
        return std::nullopt;
    return ui::SaveChoice{*path, SaveFormatOf(dialog->selectedNameFilter())};
}

} // namespace tidemoor::app
