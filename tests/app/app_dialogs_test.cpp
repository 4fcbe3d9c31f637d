#include "ui/Support.h"

#include "app/QtDialogs.h"

#include <QFileDialog>

#include <gtest/gtest.h>

namespace tidemoor::app {
namespace {

TEST(PictureDialogs, OfferTheDesignedFilterWithTheFirstEntrySelected) {
    const QStringList expected{"All (*.bmp;*.ico;*.emf;*.wmf) (*.bmp *.ico *.emf *.wmf)",
                               "Bitmaps (*.bmp) (*.bmp)", "Icons (*.ico) (*.ico)",
                               "Enhanced Metafiles (*.emf) (*.emf)", "Metafiles (*.wmf) (*.wmf)"};
    EXPECT_EQ(QtNameFilters(kPictureFilter), expected);
    for (const auto& dialog : {MakeOpenPictureDialog(), MakeSavePictureDialog()}) {
        EXPECT_EQ(dialog->nameFilters(), expected);
        // Only the descriptions show, exactly as designed.
        EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
        EXPECT_EQ(dialog->selectedNameFilter(), "All (*.bmp;*.ico;*.emf;*.wmf)");
    }
}

TEST(PictureDialogs, OpenHasAPreviewAndSaveTakesTheNameAsTypedWithoutAsking) {
    const auto open = MakeOpenPictureDialog();
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_NE(open->findChild<QWidget*>("PicturePreview"), nullptr);

    const auto save = MakeSavePictureDialog();
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(save->defaultSuffix().isEmpty());
    EXPECT_TRUE(save->testOption(QFileDialog::DontConfirmOverwrite));
}

} // namespace
} // namespace tidemoor::app
