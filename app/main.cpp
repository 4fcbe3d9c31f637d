#include "app/QtDialogs.h"
#include "model/core/Exceptions.h"
#include "resources/Resources.h"
#include "ui/EditorWindows.h"
#include "ui/shell/Guard.h"
#include "ui/view/DisplayImage.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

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
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("tidemoor"));
    QApplication::setWindowIcon(ApplicationIcon());

    tidemoor::app::QtMessageBoxes boxes;
    tidemoor::app::QtFileDialogs files;
    const tidemoor::ui::Shell shell{boxes, files};
    return tidemoor::ui::RunStartup(boxes, [&] {
        tidemoor::ui::EditorWindows windows(shell);
        windows.Show();
        QApplication::exec();
    });
}
