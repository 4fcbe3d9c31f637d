#pragma once

namespace tidemoor {

// Where a long operation reports how far it has come (a progress bar, a terminal line).
class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetMaximum(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
};

// For callers that do not show progress.
class NoProgress final : public Progress {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
};

} // namespace tidemoor
