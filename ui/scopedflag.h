#pragma once

namespace orlet {

// Raises a guard flag for one scope and lowers it on every way out, an exception included: a flag
// left raised would silence its views for good.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag)
        : FFlag(flag)
    {
        FFlag = true;
    }
    ~ScopedFlag() { FFlag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& FFlag;
};

} // namespace orlet
