// Where the download loops report their progress. The configurator forwards
// these to its skinned progress element, keyflash to its progress bar, the
// command-line tool to a terminal bar.
#pragma once

namespace vx::firmware {

class BootProgress {
public:
    virtual ~BootProgress() = default;
    virtual void setRange(int min, int max, int value) = 0;
    virtual void setPosition(int value) = 0;
    virtual void advance(int step) = 0;
    virtual void finish() = 0;
};

}  // namespace vx::firmware
