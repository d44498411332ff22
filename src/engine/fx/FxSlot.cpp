#include "engine/fx/FxSlot.h"

namespace palix
{

void FxSlot::settle() noexcept
{
    if (type == fxtype::none)
    {
        runningKind = fx::kindNone;
        fadingOut = false;
        ramp = 0.0f;
        return;
    }
    if (runningKind != wantedKind)
    {
        if (! units.hasUnitsFor (wantedKind))
        {
            resetRequests |= fx::resetBitOfKind (runningKind);
            runningKind = fx::kindNone;
            ramp = 0.0f;
            return;
        }
        runningKind = wantedKind;
        fx::updateUnit (*this);
        resetRequests |= fx::resetBitOfKind (runningKind);
    }
    ramp = (on && ! layoutFade) ? 1.0f : 0.0f;
}

} // namespace palix
