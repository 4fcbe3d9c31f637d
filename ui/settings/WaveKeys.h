#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <utility>

class QKeyEvent;

namespace tidemoor::ui {

class MessageBoxes;

// What a key does to the next wave: chooses its direction or steps its length.
struct WaveKey {
    // The direction chosen, as the picker lists them (0..7), or -1 when the key steps the length.
    int direction = -1;
    // Presses of the length spinner's arrows, up positive: one for ] and [, ten for } and {.
    int lengthSteps = 0;
    friend bool operator==(const WaveKey&, const WaveKey&) = default;
};

// The wave key a press gives, or none. The digits 1 to 9, of the number row or of the keypad,
// choose the direction their place on the keypad lies in from 5 (8 North, 3 South-East; 5 none).
// ], [, } and { are matched by the character the key gives, with whatever Shift or third level
// the layout needs for it; Shift with ] or [ counts as } or {. With Ctrl, Alt or Meta a key is
// another command's (Ctrl+1 is View -> Wave Arrows).
std::optional<WaveKey> WaveKeyOf(const QKeyEvent& key);

// Hands the wave keys that reach a window to the one handler. Installed as an event filter on
// each designed window, it sees a key only once the focus widget and its parents have let it
// pass: a text field (the picker, the length) keeps digits and brackets as its text.
class WaveKeys : public QObject {
public:
    using Handler = std::function<void(const WaveKey&)>;
    // The handler runs through the guard, its errors shown in boxes.
    WaveKeys(MessageBoxes& boxes, Handler handler) : boxes_(boxes), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageBoxes& boxes_;
    Handler handler_;
};

} // namespace tidemoor::ui
