// The editor's dialogs for benchmarks: every box and file dialog answers at once, silently.
#pragma once

#include "ui/shell/Dialogs.h"

#include <optional>

namespace tidemoor::bench {

class SilentBoxes final : public ui::MessageBoxes {
public:
    void ShowMessage(const QString&) override {}
    void ShowErrorBox(const QString&) override {}
    void ShowAbout(const QString&, const QString&) override {}
    ui::RecoveryAnswer AskRecovery(const QString&, bool) override {
        return ui::RecoveryAnswer::Later;
    }
};

class NoFiles final : public ui::FileDialogs {
public:
    std::optional<QString> OpenPicturePath() override { return std::nullopt; }
    std::optional<ui::SaveChoice> SaveMapPath() override { return std::nullopt; }
};

} // namespace tidemoor::bench
